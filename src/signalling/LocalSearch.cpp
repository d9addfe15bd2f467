#include "signalling/LocalSearch.h"

#include "platform/Clock.h"
#include "signalling/DebugLog.h"
#include "signalling/Json.h"

namespace {

constexpr Endpoint kSearchAddress{0xFFFFFFFF, 50728};
constexpr std::chrono::seconds kSearchInterval{5};
constexpr std::size_t kMaxSearchSize = 1023;
constexpr std::size_t kMaxReplySize = 2047;

const char* NameOf(LocalSearchType type)
{
    switch (type) {
    case LocalSearchType::UnbindSearch:
        return "UnbindSearch";
    case LocalSearchType::BoundSearch:
        return "BoundSearch";
    case LocalSearchType::SpecifySearch:
        return "SpecifySearch";
    case LocalSearchType::AllSearch:
        return "AllSearch";
    }
    return nullptr;
}

} // namespace

LocalSearch::LocalSearch(const char* localIp, GroundMs* ground, LocalSearchCallback& callback)
    : LocalDeviceTable(callback), m_pGround(ground), m_socket(UDPOpen()), m_timer(ground, [this] {
          DropSilentDevices(MonotonicMs());
          Broadcast();
      })
{
    const MsSocket sock = m_socket.Get();
    if (!m_socket)
        return;
    SetSockNoBlock(sock);
    SetSockBroadcast(sock, true);

    // When the address is not one of this host's, the search still runs from all of them.
    const bool isBound = (localIp && BindSockAddr(sock, 0, localIp)) || BindSockPort(sock, 0);
    Endpoint local;
    if (isBound && GetSockLocalAddr(sock, local) == 0) {
        m_nUdpPort = local.port;
        LOG_DEBUG("local search bind addr: %s:%d", MsIPv4IntToStr(local.ip).c_str(), m_nUdpPort);
    } else {
        LOG_WARNING("local search bind failed!");
    }
}

int LocalSearch::LocalSearchStart(LocalSearchType type, const char* deviceId, const char* clientIp)
{
    std::string datagram = BuildSearchString(type, deviceId, clientIp);
    if (datagram.empty())
        return REFUSE("build search string failed, maybe param error!");
    if (!m_socket)
        return REFUSE("local search has no socket!");

    m_bufSend = std::move(datagram);
    LOG_DEBUG("m_bufSend: %s, m_nDataLen: %zu", m_bufSend.c_str(), m_bufSend.size());
    m_readEvent.emplace(m_pGround, m_socket.Get(), [this] { LocalSearchRecv(); });
    m_timer.StartPeriodic(kSearchInterval);
    Broadcast();
    return 0;
}

void LocalSearch::LocalSearchStop()
{
    m_timer.Stop();
    m_readEvent.reset();
    DeleteAllLocalDevice();
}

std::string LocalSearch::BuildSearchString(LocalSearchType type, const char* deviceId, const char* clientIp) const
{
    LOG_DEBUG("search type: %d", static_cast<int>(type));
    const char* const name = NameOf(type);
    if (!name) {
        LOG_ERROR("unknow search type: %d", static_cast<int>(type));
        return {};
    }

    rapidjson::Value wanted(true);
    if (type == LocalSearchType::SpecifySearch) {
        if (!deviceId) {
            LOG_WARNING("no device id!");
            return {};
        }
        wanted = rapidjson::StringRef(deviceId);
    }

    rapidjson::Document search(rapidjson::kObjectType);
    search.AddMember(rapidjson::StringRef(name), wanted, search.GetAllocator());
    if (clientIp) {
        search.AddMember("ClientIP", rapidjson::StringRef(clientIp), search.GetAllocator());
        search.AddMember("ClientPort", unsigned{m_nUdpPort}, search.GetAllocator());
    }
    std::string text = WriteJson(search);
    return text.size() <= kMaxSearchSize ? text : std::string();
}

void LocalSearch::Broadcast()
{
    // A failed send is made up for by the next one.
    SendToMs(m_socket.Get(), m_bufSend.data(), m_bufSend.size(), kSearchAddress);
}

void LocalSearch::LocalSearchRecv()
{
    std::array<char, kMaxReplySize> buffer{};
    Endpoint source;
    const int received = RecvFromMs(m_socket.Get(), buffer.data(), buffer.size(), source);
    if (received > 0)
        ParseDeviceReply({buffer.data(), static_cast<std::size_t>(received)}, source.ip, MonotonicMs());
    else
        LOG_ERROR("recv device response failed!");
}

#include "signalling/FramedLink.h"

#include "platform/Guarded.h"
#include "signalling/DebugLog.h"

#include <event2/buffer.h>

#include <algorithm>

FramedLink::FramedLink(GroundMs* ground, DnsEvent* resolver, Listener& listener)
    : m_pGround(ground), m_pResolver(resolver), m_listener(listener)
{
}

int FramedLink::Open(const std::string& host, std::uint16_t port, MsTimeout readTimeout)
{
    Close();
    m_nPort = port;
    m_readTimeout = readTimeout;

    if (const std::uint32_t ip = MsIPv4StrToInt(host); ip != 0)
        return Connect(MsIPv4IntToStr(ip));
    if (host.empty() || !m_pResolver)
        return REFUSE("cannot look up host: %s", host.c_str());

    const int lookup = DnsEventReqAdd(
        m_pResolver, host, DnsFamily::Any, m_pGround,
        [this](int, int errCode, const std::vector<DnsAddress>& addresses) { OnResolved(errCode, addresses); });
    m_nLookup = std::max(lookup, 0);
    return lookup > 0 ? 0 : -1;
}

void FramedLink::Close()
{
    if (m_nLookup != 0)
        DnsEventReqDel(m_pResolver, std::exchange(m_nLookup, 0));
    m_pClient.reset();
    m_connection.reset();
    m_bIsConnected = false;
    m_nMsgLen = 0;
}

void FramedLink::SetReadTimeout(MsTimeout timeout)
{
    ClientMsSetTimeouts(m_pClient.get(), timeout);
}

int FramedLink::Write(std::string_view frames)
{
    return ClientMsWrite(m_pClient.get(), frames.data(), frames.size());
}

std::string FramedLink::LocalIp() const
{
    Endpoint local;
    return GetSockLocalAddr(ClientMsGetFd(m_pClient.get()), local) == 0 ? MsIPv4IntToStr(local.ip) : std::string();
}

void FramedLink::OnResolved(int errCode, const std::vector<DnsAddress>& addresses)
{
    m_nLookup = 0;
    if (errCode != 0) {
        LOG_WARNING("Dns error: %s", DnsEventErrorText(errCode));
        return Lose(LinkLoss::Unresolved);
    }

    const auto ipv4 = std::find_if(addresses.begin(), addresses.end(), [](const DnsAddress& a) { return !a.isIPv6; });
    if (ipv4 == addresses.end())
        LOG_WARNING("Not support ipv6 now!");
    if (ipv4 == addresses.end() || Connect(ipv4->text) != 0)
        Lose(LinkLoss::NotConnected);
}

int FramedLink::Connect(const std::string& ip)
{
    ClientMsPtr client(ClientMsNewSSL(m_pGround, -1, ClientMsTcp));
    if (!client)
        return -1;

    ClientMsSetCb(
        client.get(), [](ClientMs*, void* self) { static_cast<FramedLink*>(self)->ReadFrames(); }, nullptr,
        [](ClientMs*, short events, void* self) { static_cast<FramedLink*>(self)->OnEvent(events); }, this);
    ClientMsSetWatermark(client.get(), kMsRead, kFrameHeadSize, DATA_PACKAGE_MAX_SIZE);
    ClientMsSetTimeouts(client.get(), m_readTimeout);
    if (ClientMsConnect(client.get(), ip, m_nPort) != 0)
        return -1;

    m_connection.emplace();
    m_pClient = std::move(client);
    return 0;
}

void FramedLink::OnEvent(short events)
{
    if (events == kMsEventConnected) {
        m_bIsConnected = true;
        return m_listener.OnConnected();
    }

    LOG_DEBUG("nFlags: %x, m_bIsConnected: %d", static_cast<unsigned>(events), m_bIsConnected);
    if (!m_bIsConnected)
        return Lose(LinkLoss::NotConnected);
    Lose(events == kMsEventEof ? LinkLoss::Closed : LinkLoss::Broken);
}

// Every complete frame is delivered before this returns, so a peer's last words never arrive after its close.
void FramedLink::ReadFrames()
{
    ClientMs* const client = m_pClient.get();
    const auto connection = m_connection->Watch();

    while (connection) {
        const std::size_t needed = m_nMsgLen == 0 ? kFrameHeadSize : m_nMsgLen - kFrameHeadSize;
        if (evbuffer_get_length(ClientMsGetInput(client)) < needed)
            return ClientMsSetWatermark(client, kMsRead, needed, DATA_PACKAGE_MAX_SIZE);

        if (m_nMsgLen == 0) {
            std::array<char, kFrameHeadSize> head{};
            ClientMsRead(client, head.data(), head.size());
            m_nMsgLen = ByteReader(head.data(), head.size()).Big<std::uint32_t>();
            if (m_nMsgLen < kFrameHeadSize || m_nMsgLen >= DATA_PACKAGE_MAX_SIZE) {
                LOG_WARNING("m_nMsgLen: %u , DATA_PACKAGE_MAX_SIZE: %zu", m_nMsgLen, DATA_PACKAGE_MAX_SIZE);
                return Lose(LinkLoss::BadLength);
            }
        } else {
            std::string frame = ByteWriter().Big<std::uint32_t>(std::exchange(m_nMsgLen, 0)).Zeros(needed).Take();
            ClientMsRead(client, frame.data() + kFrameHeadSize, needed);
            // A handler that throws must not strand the frames behind this one.
            RunGuarded([&] { m_listener.OnFrame(frame); });
        }
    }
}

void FramedLink::Lose(LinkLoss loss)
{
    Close();
    m_listener.OnLost(loss);
}

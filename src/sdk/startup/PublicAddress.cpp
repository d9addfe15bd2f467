#include "sdk/startup/PublicAddress.h"

#include "platform/Condition.h"
#include "platform/LocalAddress.h"
#include "platform/Settings.h"
#include "platform/ZpLog.h"
#include "runtime/ClientMs.h"
#include "runtime/DnsEvent.h"
#include "sdk/startup/HttpResponse.h"

#include <algorithm>
#include <charconv>

using namespace std::chrono_literals;

namespace netaccess_p2pquorvasdk {
namespace {

constexpr std::uint16_t kHttpPort = 80;
constexpr std::size_t kLongestResponse = 64 * 1024;

constexpr auto kLookupLimit = 1500ms;
/// Without a way out of the machine, only its own name server or its hosts file can answer, and they do so at once.
constexpr auto kOfflineLookupLimit = 200ms;
constexpr auto kQueryLimit = 3000ms;

/// A text that the loop's thread hands, once, to the thread that waits for it.
class Handover {
public:
    void Give(std::string text)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_text)
            m_text = std::move(text);
        m_given.NotifyAll();
    }

    std::optional<std::string> Await(std::int64_t deadlineMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_given.WaitUntil(lock, deadlineMs, [this] { return m_text.has_value(); });
        return m_text;
    }

private:
    std::mutex m_mutex;
    Condition m_given;
    std::optional<std::string> m_text;
};

bool IsOffline()
{
    constexpr std::uint32_t kLoopbackNet = 127;
    const std::uint32_t outside = MsIPv4StrToInt(Settings::ProbeAddress());
    if (outside == 0)
        return false;
    const std::uint32_t source = RouteSourceAddress(outside);
    return source == 0 || source >> 24 == kLoopbackNet;
}

/// The name's last address, or empty. The system's own lookup is not used because it cannot be given a time limit.
std::string LookUp(GroundMs* ground, const std::string& name)
{
    const DnsEventPtr dns(DnsEventBaseCreate());
    if (!dns)
        return {};
    if (const std::string server = Settings::NameServer(); !server.empty())
        DnsEventAddNameServer(dns.get(), server);

    Handover address;
    const auto onResult = [&address](int, int, const std::vector<DnsAddress>& found) {
        address.Give(found.empty() ? "" : found.back().text);
    };
    const int request =
        GroundMsCall(ground, -1, [&] { return DnsEventReqAdd(dns.get(), name, DnsFamily::IPv4, ground, onResult); });
    if (request <= 0)
        return {};
    const auto limit = IsOffline() ? kOfflineLookupLimit : kLookupLimit;
    const std::optional<std::string> result = address.Await(MonotonicMs() + limit.count());
    GroundMsRun(ground, [&] { DnsEventReqDel(dns.get(), request); });
    return result.value_or("");
}

/// One request and its response. The connection lives on the Ground; the object is made and destroyed off it.
class HttpExchange {
public:
    HttpExchange(GroundMs* ground, const std::string& address, std::string request) : m_strRequest(std::move(request))
    {
        if (!GroundMsCall(ground, false, [&] { return Connect(ground, address); }))
            m_outcome.Give("");
    }

    /// What the service has sent by the deadline; none when it was never reached.
    std::optional<std::string> Await(std::int64_t deadlineMs)
    {
        const std::optional<std::string> whole = m_outcome.Await(deadlineMs);
        m_connection.reset();
        return m_bConnected ? std::optional(whole.value_or(m_strResponse)) : std::nullopt;
    }

private:
    bool Connect(GroundMs* ground, const std::string& address)
    {
        m_connection.reset(ClientMsNewSSL(ground, 0, ClientMsTcp));
        if (!m_connection)
            return false;
        ClientMsSetCb(
            m_connection.get(), [](ClientMs*, void* self) { static_cast<HttpExchange*>(self)->OnRead(); }, nullptr,
            [](ClientMs*, short events, void* self) { static_cast<HttpExchange*>(self)->OnEvent(events); }, this);
        ClientMsSetWatermark(m_connection.get(), kMsRead, 1, kMsDefaultHighWatermark);
        return ClientMsConnect(m_connection.get(), address, kHttpPort) == 0;
    }

    void OnEvent(short events)
    {
        if (events == kMsEventConnected) {
            m_bConnected = true;
            if (ClientMsWrite(m_connection.get(), m_strRequest.data(), m_strRequest.size()) == 0)
                return;
            SDK_ERROR("send() sent a different number of bytes than expected");
        }
        Finish(m_strResponse);
    }

    void OnRead()
    {
        char piece[4096];
        while (const std::size_t count = ClientMsRead(m_connection.get(), piece, sizeof piece))
            m_strResponse.append(piece, count);
        if (m_strResponse.size() > kLongestResponse)
            Finish("");
        else if (isWholeHttpResponse(m_strResponse))
            Finish(m_strResponse);
    }

    void Finish(std::string response)
    {
        ClientMsHoldReading(m_connection.get());
        m_outcome.Give(std::move(response));
    }

    std::string m_strRequest;
    std::string m_strResponse;
    bool m_bConnected = false;
    Handover m_outcome;
    ClientMsPtr m_connection;
};

} // namespace

std::string httpRequestIp(const std::string& host)
{
    const std::int64_t deadlineMs = MonotonicMs() + kQueryLimit.count();
    const SocketLibraryUse socketLibrary;
    if (!socketLibrary) {
        SDK_ERROR("WSAStartup() failed");
        return {};
    }
    const GroundMsPtr ground(GroundMsInit("AddressQuery"));
    if (!ground) {
        SDK_ERROR("socket() failed");
        return {};
    }

    const std::string address = MsIPv4StrToInt(host) != 0 ? host : LookUp(ground.get(), host);
    const std::string request = Format("GET http://%s/ HTTP/1.1\r\nHOST: %s\r\n\r\n", host.c_str(), host.c_str());
    const std::optional<std::string> response =
        address.empty() ? std::nullopt : HttpExchange(ground.get(), address, request).Await(deadlineMs);
    if (!response) {
        SDK_ERROR("connect() failed");
        return {};
    }
    return getIpFromHttpResponse(*response);
}

} // namespace netaccess_p2pquorvasdk

std::string getPublicIp()
{
    for (const std::string& service : Settings::AddressServices()) {
        if (std::string address = netaccess_p2pquorvasdk::httpRequestIp(service); !address.empty())
            return address;
    }
    return {};
}

bool isIpv4Text(std::string_view text)
{
    constexpr std::size_t kLongestPart = 7;
    if (std::count(text.begin(), text.end(), '.') != 3)
        return false;
    for (int index = 0; index < 4; ++index) {
        const std::string_view part = text.substr(0, text.find('.'));
        text.remove_prefix(std::min(part.size() + 1, text.size()));
        std::uint8_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size() || part.size() > kLongestPart)
            return false;
    }
    return true;
}

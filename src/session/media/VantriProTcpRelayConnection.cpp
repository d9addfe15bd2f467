#include "session/media/VantriProTcpRelayConnection.h"

#include "platform/Settings.h"
#include "runtime/Bytes.h"
#include "session/VantriProSession.h"
#include "session/media/VantriProSubSession.h"
#include "signalling/DebugLog.h"

namespace {

constexpr std::chrono::seconds kRelayReadTimeout{60};
constexpr std::chrono::seconds kHeartbeatInterval{10};

/// Types under kRelayHead.
constexpr std::uint32_t kRelayHeartbeat = 0;
constexpr std::uint32_t kRelayBind = 0x110;
constexpr std::uint32_t kRelayForward = 0x114;

constexpr std::size_t kBindDeviceIdSize = 14;
constexpr std::size_t kBindAccessSize = 64;
constexpr std::size_t kBindAnswerSize = 8;

constexpr SdkResultCode kRelayUnreachable = 515;
constexpr SdkResultCode kRelayLinkError = 516;
constexpr SdkResultCode kRelaySilent = 517;
constexpr SdkResultCode kRelayRefusedByDevice = 520;
constexpr SdkResultCode kRelayDeviceTimeout = 521;

std::string Framed(std::uint32_t head, std::uint32_t type, std::string_view body)
{
    return EncodeStreamHead(head, type, body.size()).append(body);
}

/// A progress answer's result: 0 while the device is working on it, else the code of its failure.
std::optional<SdkResultCode> JudgeProgress(std::string_view payload)
{
    ByteReader reader(payload);
    const auto result = reader.Little<std::int32_t>();
    if (!reader.Ok())
        return kRelayRefusedByDevice;
    LOG_DEBUG("result code: %d", result);
    return result != 0 ? std::optional(result) : std::nullopt;
}

/// The outcome of the device request; nothing while there is none yet.
std::optional<SdkResultCode> JudgeRelayAnswer(const DeviceAnswer& answer)
{
    if (answer.timedOut) {
        LOG_DEBUG("wait relay request response timeout!");
        return kRelayDeviceTimeout;
    }
    if (answer.Is(DeviceMsg::RelayProgress))
        return JudgeProgress(answer.payload);
    if (!answer.Is(DeviceMsg::RelayAnswer)) {
        LOG_ERROR("illege type: %x", static_cast<unsigned>(answer.type));
        LogDebugHex(answer.payload);
        return kRelayRefusedByDevice;
    }
    const auto joined = answer.Read<R201A>();
    if (joined && joined->result == 0)
        return kSuccess;
    LOG_DEBUG("device relay failed!");
    return kRelayRefusedByDevice;
}

} // namespace

/// Never outlives its connection.
class VantriProTcpRelayConnection::RelayReqCallback final : public DeviceRequest {
public:
    explicit RelayReqCallback(VantriProTcpRelayConnection& connection)
        : DeviceRequest(connection.m_session), m_connection(connection)
    {
    }

    ~RelayReqCallback() override { m_connection.m_nReqNum = 0; }

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        const std::optional<SdkResultCode> code = JudgeRelayAnswer(answer);
        if (!code)
            return KeepWaiting();
        return EndAndThen([&connection = m_connection, code = *code] { connection.OnDeviceVerdict(code); });
    }

    VantriProTcpRelayConnection& m_connection;
};

VantriProTcpRelayConnection::VantriProTcpRelayConnection(VantriProSubSession& subSession)
    : SubConnection(subSession), m_heartbeatTimer(m_session.Ground(), [this] { TcpRelayHeartbeatCb(); })
{
}

VantriProTcpRelayConnection::~VantriProTcpRelayConnection()
{
    if (m_nReqNum != 0)
        m_session.RemoveReqMission(m_nReqNum);
}

int VantriProTcpRelayConnection::ConnectToPeer(const std::string& ip, std::uint16_t port, bool bIsIPV6)
{
    m_relay = {MsIPv4StrToInt(ip), port};
    return OpenTcpLink() ? Connect(ip, port, bIsIPV6, kRelayReadTimeout, &TcpRelayEventCb) : -1;
}

void VantriProTcpRelayConnection::TcpRelayEventCb(ClientMs*, short events, void* user)
{
    auto& self = FromUser<VantriProTcpRelayConnection>(user);
    if (events == kMsEventConnected)
        return self.OnLinkUp();
    LOG_DEBUG("nFlags: %x", events);
    self.Disconnect(self.OpenFailure(events));
}

void VantriProTcpRelayConnection::OnLinkUp()
{
    LOG_DEBUG("connect to tcp relay server succeed!");
    m_state = State::Binding;
    ByteWriter bind;
    bind.Padded(m_session.DeviceId(), kBindDeviceIdSize).Padded(Settings::RelayAccess(), kBindAccessSize);
    Write(Framed(kRelayHead, kRelayBind, bind.Bytes()));
    StartReading();
}

SdkResultCode VantriProTcpRelayConnection::OpenFailure(short events) const
{
    if (m_state == State::Connecting)
        return kRelayUnreachable;
    if (events == kMsEventEof)
        return kRelayClosed;
    return events == kMsEventReadTimeout ? kRelaySilent : kRelayLinkError;
}

void VantriProTcpRelayConnection::TcpRelayRecvBodyCb(std::string_view body)
{
    if (body.size() != kBindAnswerSize) {
        // The bytes are not shown: a relay that echoes the bind would put the access string into the log.
        LOG_DEBUG("nRead: %zu", body.size());
        return Disconnect(kRelayBadFraming);
    }
    if (std::exchange(m_state, State::Bound) == State::Bound)
        return LOG_DEBUG("second bind answer ignored");

    ByteReader answer(body);
    const auto nSessionId = answer.Little<std::int32_t>();
    const auto nSockFd = answer.Little<std::int32_t>();
    LOG_DEBUG("nSessionId: %d, nSockFd: %d", nSessionId, nSockFd);
    // Without the request the device never joins, and the relay's heartbeats could keep the link waiting for good.
    if (SendRelayReqToDevice(nSessionId, nSockFd) != 0)
        Disconnect(kRelayRefusedByDevice);
}

int VantriProTcpRelayConnection::SendRelayReqToDevice(int nSessionId, int nSockFd)
{
    const R2019 join{m_subSession.Channel(), m_relay.ip, m_relay.port, nSessionId, nSockFd};
    const int result = m_session.Request(DeviceMsg::Relay, join, std::make_unique<RelayReqCallback>(*this));
    m_nReqNum = m_session.LastReqNum();
    return result;
}

void VantriProTcpRelayConnection::OnDeviceVerdict(SdkResultCode code)
{
    if (code != kSuccess)
        return Disconnect(code);
    LOG_DEBUG("device: %s, channel: %d relay succeed!", m_session.DeviceId().c_str(), m_subSession.Channel());
    Write(Framed(kRelayHead, kRelayForward, Framed(kMediaHead, kStreamTypeOpen, OpenStreamRecord())));
    m_heartbeatTimer.StartPeriodic(kHeartbeatInterval);
    Connected();
}

void VantriProTcpRelayConnection::TcpRelayHeartbeatCb()
{
    Write(Framed(kRelayHead, kRelayHeartbeat, {}));
}

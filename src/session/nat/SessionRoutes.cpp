#include "session/nat/SessionRoutes.h"

#include "session/VantriProSession.h"

namespace {

constexpr std::chrono::seconds kExchangeTimeout{20};
constexpr int kUdtFailuresUntilReset = 2;

bool IsKnown(const Route& route)
{
    return !route.ip.empty() && route.port != 0;
}

void LogAddresses(const char* kind, const std::array<NetAddr, 2>& addresses)
{
    LOG_DEBUG("%s p2p 1st net info: %s:%u", kind, MsIPv4IntToStr(addresses[0].ip).c_str(), addresses[0].port);
    LOG_DEBUG("2nd net info: %s:%u", MsIPv4IntToStr(addresses[1].ip).c_str(), addresses[1].port);
}

} // namespace

/// Waits for the device's NAT description.
class SessionRoutes::GetDevP2pInfoCallback : public DeviceRequest {
public:
    using DeviceRequest::DeviceRequest;

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        SessionRoutes& routes = m_session.Routes();
        if (answer.timedOut)
            return EndAndThen([&routes] { routes.OnExchangeTimeout(); });

        const auto device = answer.Is(DeviceMsg::DeviceNatInfo) ? DecodeNetInfo(answer.payload) : std::nullopt;
        if (!device) {
            LOG_DEBUG("unknown type: %x", static_cast<unsigned>(answer.type));
            return End();
        }
        return EndAndThen([&routes, info = *device] { routes.OnDeviceNetInfo(info); });
    }
};

SessionRoutes::SessionRoutes(VantriProSession& session) : m_session(session), m_probe(session.Ground(), *this) {}

void SessionRoutes::StartP2p(std::uint32_t deviceLoginId)
{
    m_nDeviceLoginId = deviceLoginId;
    m_udpMgr.emplace(m_session.Ground()).UdpMgrStart();
    UdpPunchCallback& callback = *this;
    m_punch.emplace(deviceLoginId, *m_udpMgr, callback).UdpMappingStart();
}

void SessionRoutes::OnSessionBuilt()
{
    if (m_punch)
        m_punch->UdpMappingStart();
}

void SessionRoutes::SetRelayAddress(const std::string& ip, std::uint16_t port)
{
    m_tRelay = {ip, port};
}

void SessionRoutes::SetLanAddress(const std::string& ip, std::uint16_t port)
{
    m_tLan = {ip, port};
}

ConnType SessionRoutes::GetBestConnType() const
{
    if (IsKnown(m_tLan))
        return ConnType::LocalTcp;
    if (IsKnown(m_tPunched) && m_bUdtOk)
        return ConnType::Udt;
    if (IsKnown(m_tUpnp) && m_tUpnp.ip == m_strDevPublicIp && m_bUpnpOk)
        return ConnType::UpnpTcp;
    return ConnType::Relay;
}

Route SessionRoutes::GetRoute(ConnType type) const
{
    switch (type) {
    case ConnType::LocalTcp:
        return m_tLan;
    case ConnType::UpnpTcp:
        return m_tUpnp;
    case ConnType::Udt:
        return m_tPunched;
    case ConnType::Relay:
        return m_tRelay;
    case ConnType::None:
        break;
    }
    return {};
}

void SessionRoutes::MarkFailed(ConnType type)
{
    if (type == ConnType::UpnpTcp)
        m_bUpnpOk = false;
    else if (type == ConnType::Udt)
        SetP2pUdtIsUsable(false);
}

void SessionRoutes::OnUpnpPush(std::string_view payload)
{
    const auto push = TryDecode<R206A>(payload);
    if (!push)
        return;

    m_tUpnp = {push->nAddr != 0 ? MsIPv4IntToStr(push->nAddr) : "", static_cast<std::uint16_t>(push->nPort)};
    LOG_DEBUG("pDevUpnp->bIsPrepared: %d, tDevUpnp.nAddr: %s, tDevUpnp.nPort: %d", push->bIsPrepared,
              m_tUpnp.ip.c_str(), m_tUpnp.port);
    // A mapping on any other address than the public one lies behind a further NAT.
    if (m_nUpnpProbe == 0 && !m_bUpnpOk && IsKnown(m_tUpnp) && m_tUpnp.ip == m_strDevPublicIp)
        m_nUpnpProbe = StartProbe(ClientMsTcp, m_tUpnp);
}

void SessionRoutes::UdpNetInfoNoticeCb(const NetInfo& own)
{
    if (!m_session.IsBuilt())
        return LOG_DEBUG("device: %s session not ok!", m_session.DeviceId().c_str());

    const std::string payload = EncodeNetInfo(own);
    LogDebugHex(payload);
    m_session.Request(DeviceMsg::OwnNatInfo, payload, std::make_unique<GetDevP2pInfoCallback>(m_session),
                      kExchangeTimeout);
}

void SessionRoutes::OnDeviceNetInfo(const NetInfo& device)
{
    LOG_DEBUG("device nat type: %u", static_cast<unsigned>(device.natType));
    LogAddresses("local", device.hostAddr);
    LogAddresses("public", device.mapAddr);
    m_strDevPublicIp = MsIPv4IntToStr(device.mapAddr[1].ip);
    m_punch->UdpPunchStart(device);

    if (std::exchange(m_bNatInfoPushed, true))
        return LOG_DEBUG("NO Need to Push APP and Dev Nat info Again, Has been Pushed!!!");
    m_session.Report(BuildNatInfoString(m_session.DeviceId(), m_punch->GetLocalNetInfo(), device));
}

void SessionRoutes::OnExchangeTimeout()
{
    if (m_tPunched.sock < 0)
        m_punch->CoolDownToRePunch();
}

void SessionRoutes::NotifyPeerPunch2ndCb(const NetInfo& own)
{
    if (m_session.Send(DeviceMsg::PunchSecondRound, EncodeNetInfo(own)) != 0)
        LOG_WARNING("second round not announced");
}

void SessionRoutes::UdpPunchFailedCb(PunchFailure failure)
{
    LOG_DEBUG("device: %s punch failed: %d", m_session.DeviceId().c_str(), static_cast<int>(failure));
    ForgetPunchedPath();
    m_punch->CoolDownToRePunch();
}

void SessionRoutes::UdpPunchSucceedCb(MsSocket sock, Endpoint peer)
{
    m_tPunched = {MsIPv4IntToStr(peer.ip), peer.port, sock};
    LOG_DEBUG("device: %s punch succeed: socket: %d, addr: %s:%d", m_session.DeviceId().c_str(), static_cast<int>(sock),
              m_tPunched.ip.c_str(), peer.port);
    m_nUdtProbe = StartProbe(ClientMsUdt, m_tPunched);
}

int SessionRoutes::StartProbe(ClientMsType type, const Route& route)
{
    return m_probe.AsynProbeStart(type, route.sock, route.ip, route.port, m_session.IsIPV6());
}

void SessionRoutes::ConnProbeResultCb(int nMissNum, bool bSucceed)
{
    const ConnType route = nMissNum == m_nUpnpProbe ? ConnType::UpnpTcp : ConnType::Udt;
    if (route == ConnType::UpnpTcp) {
        m_nUpnpProbe = 0;
        m_bUpnpOk = bSucceed;
    } else {
        m_nUdtProbe = 0;
        SetP2pUdtIsUsable(bSucceed);
    }
    if (bSucceed)
        m_session.Report(BuildP2pStatusString(m_session.DeviceId(), route, kSuccess));
}

void SessionRoutes::SetP2pUdtIsUsable(bool usable)
{
    if (usable) {
        m_bUdtOk = true;
    } else if (++m_nUdtFailures >= kUdtFailuresUntilReset && m_punch) {
        LOG_DEBUG("device: %s reset p2p status!", m_session.DeviceId().c_str());
        ResetP2pStatus();
    }
}

/// A probe of the forgotten path goes too: its outcome would be taken for that of the next one.
void SessionRoutes::ForgetPunchedPath()
{
    m_probe.Cancel(std::exchange(m_nUdtProbe, 0));
    m_tPunched = {};
    m_bUdtOk = false;
    m_nUdtFailures = 0;
}

/// A new punch object has all its re-punches before it again.
void SessionRoutes::ResetP2pStatus()
{
    ForgetPunchedPath();
    UdpPunchCallback& callback = *this;
    m_punch.emplace(m_nDeviceLoginId, *m_udpMgr, callback).CoolDownToRePunch();
}

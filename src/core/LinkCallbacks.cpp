#include "core/LinkCallbacks.h"

#include "core/DvClientCore.h"
#include "session/nat/GlbUdpMgr.h"
#include "signalling/AddressSettings.h"
#include "signalling/DebugLog.h"

namespace {

/// The "percent" of the "login" event after each of the two steps.
constexpr int kPercentRegionDone = 50;
constexpr int kPercentLanded = 100;

/// The "session_status" of a session that its device has dropped.
constexpr int kSessionReset = 405;

void HandToSession(Session& session, const TransMessage& msg)
{
    session.ParseTransMsg(msg.seq, static_cast<int>(msg.nCmdId), msg.payload);
}

} // namespace

void RegionCallback::FailedToRgnCb(int nErrCode)
{
    m_core.RetryLogin(nErrCode);
}

void RegionCallback::GotRgnRespCb(const UserServiceAddr& addrs, const std::string& localIp)
{
    DvClientCore::Servers& servers = m_core.m_servers;
    servers.gateway = {addrs.gatewayAddr, static_cast<std::uint16_t>(addrs.gatewayPort)};
    servers.mapping = {addrs.mappingAddr, static_cast<std::uint16_t>(addrs.mappingPort)};
    servers.relay = {addrs.relayAddr, static_cast<std::uint16_t>(addrs.relayPort)};
    if (!localIp.empty())
        SetRgnLocalIP(localIp.c_str());
    LOG_DEBUG("serverAddr: %s:%d|%s:%d|%s:%d, localIp: %s", servers.gateway.host.c_str(), servers.gateway.port,
              servers.relay.host.c_str(), servers.relay.port, servers.mapping.host.c_str(), servers.mapping.port,
              localIp.c_str());

    const int started =
        m_core.m_gateway->AsynConnectToGateway(servers.gateway.host, servers.gateway.port, m_core.m_login.isUseSSL);
    m_core.ReportLogin(0, kPercentRegionDone);
    // Should the handler have logged in anew meanwhile, that login is merely started over.
    if (started != 0)
        m_core.RetryLogin(kGatewayNotConnected);
}

int GatewayCallback::GetLoginInfoCb(LoginReq& req)
{
    const CloudLogin& login = m_core.m_login;
    req.userName = login.userName;
    req.clientRole = login.clientRole;
    req.sdkVersion = kClientCoreVersion;
    req.hardwareVersion = login.hardwareVersion;
    req.firmwareVersion = login.firmwareVersion;
    LOG_DEBUG("tLoginReq: %d|%s|%s|%s|%s", req.clientRole, req.userName.c_str(), req.firmwareVersion.c_str(),
              req.hardwareVersion.c_str(), req.sdkVersion.c_str());
    return 0;
}

void GatewayCallback::GatewayDisconnectCb(int nErrCode)
{
    m_core.RetryLogin(nErrCode);
}

void GatewayCallback::GatewayLandedCb()
{
    if (m_core.m_nReconnectCount > 0)
        LOG_DEBUG("Reconnect cloud counts: %d", m_core.m_nReconnectCount);
    m_core.m_nReconnectCount = 0;
    m_core.m_bLanded = true;

    SetOwnLoginId(m_core.m_gateway->GetLoginId());
    SetMappingSvrAddr({MsIPv4StrToInt(m_core.m_servers.mapping.host), m_core.m_servers.mapping.port});
    GlbUdpMgr::StartNatTypeDetect();
    m_core.ReportLogin(0, kPercentLanded);
}

void GatewayCallback::RecvedTransMessageCb(const TransMessage& msg)
{
    if (static_cast<std::int32_t>(msg.nCmdId) <= kLastEventTextCmdId)
        return m_core.m_pHandler->LocalPushMessageOpt(msg.payload.substr(0, msg.payload.find('\0')));

    if (Session* const session = m_core.m_sessions.FindCloudSessionByLoginId(msg.senderId))
        return HandToSession(*session, msg);
    LOG_DEBUG("not built session with device: %u", msg.senderId);
}

void GatewayCallback::DevSessionResetCb(std::uint32_t deviceLoginId)
{
    std::string deviceId;
    if (m_core.m_sessions.DeleteCloudSessionByLoginId(deviceLoginId, deviceId) != 0)
        return;
    LOG_DEBUG("delete cloud session: %s", deviceId.c_str());
    m_core.ReportSessionStatus(deviceId, kSessionReset);
}

void GatewayCallback::GotTransPortCb(std::uint32_t transPort)
{
    m_core.m_servers.transPort = static_cast<std::uint16_t>(transPort);
}

void LocalDevCallback::LocalDevDisconnectCb(const std::string& deviceId, int nErrCode)
{
    LOG_DEBUG("strDeviceId: %s, nErrCode: %d", deviceId.c_str(), nErrCode);
    m_core.DeleteLocalSessionInt(deviceId);
    m_core.ReportLogin(nErrCode, 0);
}

void LocalDevCallback::LocalDevConnectedCb(const std::string& deviceId, const std::string& devIp,
                                           std::uint16_t devTcpPort)
{
    LOG_DEBUG("strDeviceId: %s, strDevIP: %s, nDevTcpPort: %d", deviceId.c_str(), devIp.c_str(), devTcpPort);
    const ClientToLocalDev* const link = m_core.FindLocalDevLink(deviceId);
    VantriProSession* const session = m_core.m_sessions.GetLocalSession(deviceId);
    if (link && session) {
        session->SetOwnLoginId(link->GetLoginId());
        if (session->BuildSession(session->Credentials()) == 0)
            return session->Routes().SetLanAddress(devIp, devTcpPort);
    }
    LOG_WARNING("device: %s has no session to build, close its link!", deviceId.c_str());
    m_core.DeleteLocalSessionInt(deviceId);
}

void LocalDevCallback::RecvedDeviceMessageCb(const std::string& deviceId, const TransMessage& msg)
{
    if (Session* const session = m_core.m_sessions.GetLocalSession(deviceId))
        return HandToSession(*session, msg);
    LOG_DEBUG("not built session with device: %s", deviceId.c_str());
}

void LocalDevCallback::DevLocalSessionResetCb(const std::string& deviceId)
{
    LOG_DEBUG("delete local session with device: %s", deviceId.c_str());
    if (!m_core.m_sessions.GetLocalSession(deviceId))
        return;
    m_core.DeleteLocalSessionInt(deviceId);
    LOG_DEBUG("delete local session sucess: %s", deviceId.c_str());
    m_core.ReportSessionStatus(deviceId, kSessionReset);
}

// Only cloud sessions follow the search: it may give them a shorter route than the relay, and take it away again. A
// local session's one route is the address its link was opened to, which neither a few lost answers nor anyone else
// who answers for the serial may change.
void LocalSearchCallback::LocalDeviceChangedCb(const std::string& deviceId, const LocalDevRecord& dev)
{
    if (VantriProSession* const session = m_core.m_sessions.GetCloudSession(deviceId))
        session->Routes().SetLanAddress(dev.ip, dev.tcpPort);
}

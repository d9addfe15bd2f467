#include "core/DvClientCore.h"

#include "platform/Guarded.h"
#include "platform/Settings.h"
#include "session/Events.h"
#include "session/nat/GlbUdpMgr.h"
#include "signalling/DebugLog.h"
#include "signalling/IpAddrAbout.h"

#include <openssl/ssl.h>

namespace {

/// No link is encrypted; the context only lives with the Ground.
bool AttachTlsContext(GroundMs* ground)
{
    LOG_DEBUG("Init openssl");
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr);
    SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
    if (context && GroundMsSetSslCtx(ground, context) == 1)
        return true;
    LOG_DEBUG("Init openssl false");
    return false;
}

/// The address that the local search is sent from; empty to leave that to the system.
std::string FindSearchAddress(DvClient::CallbackHandler& handler)
{
    std::vector<std::string> addrs;
    if (handler.GetLocalHostIP(addrs) == 0) {
        for (std::size_t i = 0; i < addrs.size(); ++i)
            LOG_DEBUG("get local ip: %zu: %s", i, addrs[i].c_str());
        return addrs.empty() ? std::string() : addrs.front();
    }

    LOG_WARNING("the handler knows no local ip!");
    IpAddrAbout::GetLocalHostIP(addrs);
    // A host's own name often stands for a loopback address, from which no broadcast reaches a device.
    constexpr std::uint32_t kLoopbackNetwork = 127;
    for (const std::string& addr : addrs) {
        if (MsIPv4StrToInt(addr) >> 24 != kLoopbackNetwork)
            return addr;
    }
    return {};
}

} // namespace

int DvClientCore::Init(DvClient::CallbackHandler& handler)
{
    if (m_bInitialised.exchange(true))
        return -1;

    m_pHandler = &handler;
    bool isReady = false;
    RunGuarded([&] {
        if (!StartThreads())
            return;
        const std::string localIp = FindSearchAddress(handler);
        isReady = GroundMsRun(m_pGround.get(), [&] { CreateLoopObjects(localIp); });
    });
    if (!isReady)
        Destroy();
    return isReady ? 0 : -1;
}

bool DvClientCore::StartThreads()
{
    if (!m_socketLibrary.emplace())
        LOG_WARNING("socket library start failed!");

    m_pGround.reset(GroundMsInit("ClientCore", this));
    if (!m_pGround)
        return false;

    m_pResolver.reset(DnsEventBaseCreate());
    if (!m_pResolver)
        return false;
    if (const std::string nameServer = Settings::NameServer(); !nameServer.empty())
        DnsEventAddNameServer(m_pResolver.get(), nameServer);

    return AttachTlsContext(m_pGround.get());
}

void DvClientCore::CreateLoopObjects(const std::string& localIp)
{
    GroundMs* const ground = m_pGround.get();
    m_localSearch.emplace(localIp.empty() ? nullptr : localIp.c_str(), ground, m_localSearchCallback);
    m_region.emplace(ground, m_pResolver.get(), m_regionCallback);
    m_gateway.emplace(ground, m_pResolver.get(), m_gatewayCallback);
    m_reconnectTimer.emplace(ground, [this] { ReconnectTimerCb(); });
    GlbUdpMgr::GlbUdpMgrInit(ground, m_pHandler);
}

int DvClientCore::Start()
{
    if (!m_pGround || m_bStarted.exchange(true))
        return -1;
    return OnLoop([this] { return m_localSearch->LocalSearchStart(LocalSearchType::AllSearch); });
}

int DvClientCore::Stop()
{
    if (!m_bStarted.exchange(false))
        return -1;
    return GroundMsRun(m_pGround.get(), [this] { StopInt(); }) ? 0 : -1;
}

void DvClientCore::StopInt()
{
    LeaveCloud();
    m_sessions.ClearLocalSessions();
    m_localDevLinkTable.clear();
    m_localSearch->LocalSearchStop();
}

void DvClientCore::Destroy()
{
    Stop();
    if (m_pGround) {
        GroundMsRun(m_pGround.get(), [this] {
            m_reconnectTimer.reset();
            m_gateway.reset();
            m_region.reset();
            m_localSearch.reset();
        });
        m_pResolver.reset();
        GlbUdpMgr::GlbUdpMgrUninit();
        m_pGround.reset();
    }
    m_socketLibrary.reset();
    m_bInitialised = false;
}

int DvClientCore::WithLocalDevices(const std::function<int(LocalDeviceTable&)>& work)
{
    return OnLoop([&] { return work(*m_localSearch); });
}

int DvClientCore::OnLoop(const std::function<int()>& work)
{
    return m_bStarted ? GroundMsCall(m_pGround.get(), -1, work) : -1;
}

Session::Context DvClientCore::SessionContext(const std::string& deviceId, Session::SessionCallback& transport)
{
    return {deviceId, m_login.userName, m_login.clientRole, m_pGround.get(), transport, *m_pHandler, m_mediaBuffer};
}

void DvClientCore::ReportLogin(int code, int percent)
{
    m_pHandler->LocalPushMessageOpt(BuildLoginString(code, percent));
}

void DvClientCore::ReportSessionStatus(const std::string& deviceId, int code)
{
    m_pHandler->LocalPushMessageOpt(BuildSessionStatusString(deviceId, code));
}

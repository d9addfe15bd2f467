#include "session/nat/ConnectionProbe.h"

#include "signalling/DebugLog.h"

namespace {

constexpr std::chrono::seconds kProbeTimeout{20};

} // namespace

int ConnectionProbe::AsynProbeStart(ClientMsType type, MsSocket sock, const std::string& ip, std::uint16_t port,
                                    bool bIsIPV6)
{
    auto probe = std::make_unique<Probe>(
        Probe{this, m_nLastNumber + 1, ip, port, ClientMsPtr(ClientMsNewSSL(m_pGround, sock, type))});
    ClientMs* const ms = probe->ms.get();
    if (!ms)
        return 0;

    ClientMsSetCb(ms, nullptr, nullptr, ConnProbeEventCb, probe.get());
    ClientMsSetTimeouts(ms, kProbeTimeout);
    if ((bIsIPV6 ? ClientMsConnectFamily(ms, ip, port, kMsFamilyIPv6) : ClientMsConnect(ms, ip, port)) != 0) {
        LOG_WARNING("probe of %s:%d did not start", ip.c_str(), port);
        return 0;
    }

    m_mapProbe.emplace(++m_nLastNumber, std::move(probe));
    LOG_DEBUG("pProbeMiss->nMissNum: %d", m_nLastNumber);
    return m_nLastNumber;
}

void ConnectionProbe::ConnProbeEventCb(ClientMs*, short events, void* user)
{
    const Probe& probe = *static_cast<Probe*>(user);
    const bool connected = events == kMsEventConnected;
    if (connected)
        LOG_DEBUG("connect to peer: %s:%d succeed!", probe.ip.c_str(), probe.port);

    ConnectionProbe& owner = *probe.owner;
    const int number = probe.number;
    owner.Cancel(number);
    owner.m_callback.ConnProbeResultCb(number, connected);
}

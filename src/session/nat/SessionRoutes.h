// The routes by which one session's media can reach its device, which of them are verified, and the choice among
// them. On the cloud road it also opens the punched path and probes the routes. It belongs to the "ClientCore" loop.
#pragma once

#include "session/nat/ConnType.h"
#include "session/nat/ConnectionProbe.h"
#include "session/nat/VantriProUdpPunch.h"

class VantriProSession;

/// Where a sub-connection connects to.
struct Route {
    std::string ip;
    std::uint16_t port = 0;
    /// The punched socket of the reliable-UDP route, which is the transport's: never close it. Otherwise -1.
    MsSocket sock = -1;
};

class SessionRoutes final : VantriProUdpPunch::UdpPunchCallback, ConnectionProbe::ConnProbeCallback {
public:
    explicit SessionRoutes(VantriProSession& session);

    /// The last step of constructing a cloud session: opens its UDP socket and starts the mapping.
    void StartP2p(std::uint32_t deviceLoginId);

    /// The session is built, so NAT descriptions can be exchanged. Does nothing on the local road.
    /// Never calls the handler before it returns.
    void OnSessionBuilt();

    /// The payload of the device's UPnP push. One that cannot be decoded is logged and dropped.
    void OnUpnpPush(std::string_view payload);

    void SetRelayAddress(const std::string& ip, std::uint16_t port);
    /// An empty address or port 0 withdraws the local-network route. On the local road it is the address of the
    /// device's link, set once at its login: the only route such a session has.
    void SetLanAddress(const std::string& ip, std::uint16_t port);

    /// The route for a new stream: local network, punched path, UPnP, relay, the first that is usable.
    ConnType GetBestConnType() const;

    /// Where a route leads at present; an empty address when that is not known.
    Route GetRoute(ConnType type) const;

    /// A stream on this route has failed. UPnP is given up until the next push, and the punched path at its second
    /// failure; the other routes have nothing to mark. Never calls the handler.
    void MarkFailed(ConnType type);

private:
    class GetDevP2pInfoCallback;

    void UdpNetInfoNoticeCb(const NetInfo& own) override;
    void NotifyPeerPunch2ndCb(const NetInfo& own) override;
    void UdpPunchFailedCb(PunchFailure failure) override;
    void UdpPunchSucceedCb(MsSocket sock, Endpoint peer) override;
    void ConnProbeResultCb(int nMissNum, bool bSucceed) override;

    void OnDeviceNetInfo(const NetInfo& device);
    void OnExchangeTimeout();
    int StartProbe(ClientMsType type, const Route& route);
    void SetP2pUdtIsUsable(bool usable);
    void ForgetPunchedPath();
    void ResetP2pStatus();

    VantriProSession& m_session;

    Route m_tLan;
    Route m_tPunched;
    Route m_tUpnp;
    Route m_tRelay;
    std::string m_strDevPublicIp;
    bool m_bUdtOk = false;
    bool m_bUpnpOk = false;
    int m_nUdtFailures = 0;
    bool m_bNatInfoPushed = false;

    /// The cloud road's; each needs the one before it.
    std::uint32_t m_nDeviceLoginId = 0;
    std::optional<VantriProUdpMgr> m_udpMgr;
    std::optional<VantriProUdpPunch> m_punch;

    ConnectionProbe m_probe;
    /// The numbers of the probes that run, or 0.
    int m_nUdtProbe = 0;
    int m_nUpnpProbe = 0;
};

// A media link through the relay server. The link binds to the relay, the device is asked through the session to join
// it there, and a forward message splices the two. Belongs to "ClientCore".
#pragma once

#include "session/media/SubConnection.h"

class VantriProTcpRelayConnection final : public SubConnection {
public:
    explicit VantriProTcpRelayConnection(VantriProSubSession& subSession);
    /// Cancels a device request that is still pending.
    ~VantriProTcpRelayConnection() override;

    int ConnectToPeer(const std::string& ip, std::uint16_t port, bool bIsIPV6) override;

private:
    class RelayReqCallback;

    enum class State { Connecting, Binding, Bound };

    static void TcpRelayEventCb(ClientMs* ms, short events, void* user);
    void OnLinkUp();
    SdkResultCode OpenFailure(short events) const;
    void TcpRelayRecvBodyCb(std::string_view body) override;
    int SendRelayReqToDevice(int nSessionId, int nSockFd);
    void OnDeviceVerdict(SdkResultCode code);
    void TcpRelayHeartbeatCb();

    State m_state = State::Connecting;
    Endpoint m_relay;
    /// The pending device request, or 0.
    std::uint64_t m_nReqNum = 0;
    Timer m_heartbeatTimer;
};

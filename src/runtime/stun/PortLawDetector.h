// Measures how a symmetric NAT moves its public port, by asking the server's two addresses once more from a fresh
// socket. Belongs to its Ground.
#pragma once

#include "runtime/stun/NatVerdict.h"
#include "runtime/stun/StunSocket.h"

class PortLawDetector {
public:
    /// Gets the law and a text that shows how it came about. It must not destroy the detector.
    using DoneCb = std::function<void(PortChange change, const std::string& debugText)>;

    PortLawDetector(GroundMs* ground, DoneCb onDone);

    /// Takes the two public addresses that showed the NAT to be symmetric. Rounds are repeated, after a pause, until
    /// one is answered in full or a request cannot be sent.
    void Start(StunAddrV4 server, StunAddrV4 mappedAddr1, StunAddrV4 mappedAddr2);

private:
    void DetectSymertricLawRound();
    void SendMsgToStunServer2();
    void RecvMsgFromStunServer2(const StunMessage& message);
    void DetectSymertricLawTimeout();
    void Judge();
    void DetectSymertricLawEnd(PortChange change, const std::string& debugText);

    GroundMs* m_pGround;
    DoneCb m_onDone;
    StunAddrV4 m_tServer;
    /// Set once this round's first request is answered.
    std::optional<StunAddrV4> m_tChangedAddr;
    std::array<StunAddrV4, 4> m_tMappedAddr;
    StunRequests m_requests;
    std::optional<StunSocket> m_socket;
    Timer m_roundTimer;
    Timer m_pauseTimer;
};

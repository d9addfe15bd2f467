// A cloud session's UDP socket and the public address under which the NAT maps it. It also sorts what arrives there.
// It belongs to the "ClientCore" loop.
#pragma once

#include "runtime/LoopEvents.h"
#include "runtime/stun/StunRequests.h"
#include "session/nat/NetInfo.h"
#include "session/nat/PunchMsg.h"
#include "session/nat/PunchSocket.h"

#include <map>

class VantriProUdpPunch;

class VantriProUdpMgr {
public:
    explicit VantriProUdpMgr(GroundMs* ground);

    /// Opens a fresh socket, in place of an earlier one and of all that was known about it. Punch objects stay filed.
    /// Returns 0, or -1 when there is no socket: then no mapping succeeds.
    int UdpMgrStart();

    GroundMs* Ground() const { return m_pGround; }
    /// -1 when there is none.
    MsSocket Socket() const { return m_pSocket ? m_pSocket->Get() : -1; }
    /// The socket's addresses; the public ones are 0 while they are not known. The NAT type is not filled in.
    const NetInfo& LocalUdpInfo() const { return m_tLocalUdpInfo; }
    /// The mapping server saw the socket's own port.
    bool IsPublicPortPreserved() const { return m_bPublicPortPreserved; }

    /// A filed punch object gets its device's acknowledgements and the outcome of mappings. Return 0 or -1.
    int InsertPunchMission(std::uint32_t peerLoginId, VantriProUdpPunch& punch);
    int RemovePunchMission(std::uint32_t peerLoginId);

    /// Takes the public addresses from the kind of NAT, or keeps those of a mapping of the last 20 s. False when the
    /// mapping server has to be asked.
    bool UseKnownMapping();

    /// Asks the mapping server, unless that is under way. When it has answered, or after 21 s, the punch objects
    /// that wait for it are told.
    void StartMapping();

    /// A datagram, other than the transport's, on this socket or on a punch object's second one.
    void UdpMsgProcess(MsSocket sock, std::string_view datagram, Endpoint from);

private:
    void SendMappingReq();
    void SendMappingTimeout();
    void ProcessPunchMsg(MsSocket sock, PunchMsg message, Endpoint from);
    void ProcessMappingAnswer(const StunMessage& message, Endpoint from);
    void NotifyMappingResult();

    GroundMs* m_pGround;
    std::unique_ptr<PunchSocket> m_pSocket;
    NetInfo m_tLocalUdpInfo;
    bool m_bPublicPortPreserved = false;
    /// Runs for as long as a mapping does.
    Timer m_mappingTimer;
    StunRequests m_mappingRequests;
    int m_nMappingSends = 0;
    std::optional<std::int64_t> m_nLastMappingSec;
    std::map<std::uint32_t, VantriProUdpPunch*> m_mapPunchMission;
};

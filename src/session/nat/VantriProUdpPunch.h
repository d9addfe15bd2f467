// Opens a UDP path from a session's socket to one device through both NATs, and keeps it open.
// It belongs to the "ClientCore" loop.
//
//   mapping -> the device's description -> round 1 -> 10 s -> round 2 -+-> 10 s --------------+-> given up
//                                                                      +-> a second socket ---+
//
// The device's first acknowledgement ends this at any point, and a heartbeat follows.
#pragma once

#include "session/nat/PunchSchedule.h"
#include "session/nat/VantriProUdpMgr.h"

enum class PunchFailure {
    GaveUp = 255,
    /// The punched path has been silent for 100 s.
    HeartbeatLost = 256,
};

class VantriProUdpPunch {
public:
    /// None of these may destroy the punch object.
    class UdpPunchCallback {
    public:
        virtual ~UdpPunchCallback() = default;

        /// The own description is ready: exchange it for the device's and hand that to UdpPunchStart.
        virtual void UdpNetInfoNoticeCb(const NetInfo& own) = 0;
        /// Tell the device to send its probes again.
        virtual void NotifyPeerPunch2ndCb(const NetInfo& own) = 0;
        virtual void UdpPunchFailedCb(PunchFailure failure) = 0;
        /// The socket stays open until the next CoolDownToRePunch or the end of the punch object.
        virtual void UdpPunchSucceedCb(MsSocket sock, Endpoint peer) = 0;
    };

    /// Manager and callback must outlive the object.
    VantriProUdpPunch(std::uint32_t peerLoginId, VantriProUdpMgr& manager, UdpPunchCallback& callback);
    ~VantriProUdpPunch();

    /// Leads to UdpNetInfoNoticeCb, at once when the public address is known.
    void UdpMappingStart();

    /// Returns 0, or -1 while punching runs or after it has succeeded.
    int UdpPunchStart(const NetInfo& peer);

    const NetInfo& GetLocalNetInfo() const { return m_tOwn; }

    /// Gives up the path and its sockets, and maps a fresh socket after a pause that grows with each failure.
    /// Returns 0, or -1 without doing anything after 11 such tries in a row.
    int CoolDownToRePunch();

    // For the manager.

    void OnMappingEnded();
    void PunchSucceed(MsSocket sock, Endpoint from, const PunchMsg& ack);

private:
    enum class State {
        /// No probe is out, so no acknowledgement counts.
        Idle,
        Punching,
        /// Both rounds are over, but a late acknowledgement is still welcome.
        Lingering,
        Succeeded,
    };

    using Step = void (VantriProUdpPunch::*)();

    void RunOnce(Timer::Duration delay, Step step);
    void RunEvery(Timer::Duration interval, Step step);

    void GotMappedResult();
    void Send(MsSocket sock, const PunchTargets& targets);
    void StartRound(std::size_t pair, Step step);
    bool SendAttempt(std::size_t pair);
    void Punch1st();
    void WaitToPunch2nd();
    void Punch2nd();
    bool ChangePunchMethod();
    void SendFromSecondSocket();
    void Punch2ndNew();
    void GiveUp();
    void PunchHeartbeat();
    void Fail(PunchFailure failure);

    const std::uint32_t m_nPeerLoginId;
    VantriProUdpMgr& m_manager;
    UdpPunchCallback& m_callback;
    const bool m_bFiled;

    State m_state = State::Idle;
    bool m_bWaitingForMapping = false;
    NetInfo m_tOwn;
    PunchMsg m_tMsg;
    PunchSchedule m_schedule;
    int m_nAttempt = 0;
    int m_nRePunches = 0;
    std::unique_ptr<PunchSocket> m_pSecondSocket;

    MsSocket m_punchedSock = -1;
    Endpoint m_tPunchedPeer;
    std::int64_t m_nLastAckSec = 0;

    /// One timer serves every phase, so starting a phase ends the one before.
    Step m_nextStep = nullptr;
    Timer m_timer;
};

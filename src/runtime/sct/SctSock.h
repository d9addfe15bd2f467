// One connection of the reliable transport. SctSock.cpp has its life from the handshake to the last shutdown packet,
// SctSockStream.cpp the bytes and callbacks between it and its user. Belongs to its port's Ground.
#pragma once

#include "platform/Guarded.h"
#include "runtime/LoopEvents.h"
#include "runtime/sct/Sct.h"
#include "runtime/sct/SctReceiver.h"
#include "runtime/sct/SctSender.h"

enum class SctSockState { Opened, Bound, Connecting, Connected, Closing, Broken, Closed };

/// Its port holds it until it is freed, and it holds itself on behalf of its user until that closes it.
class SctSock final : public std::enable_shared_from_this<SctSock>, private SctCarrier {
public:
    static std::shared_ptr<SctSock> Create(SctPort& port, std::int32_t id);
    SctSock(SctPort& port, std::int32_t id);

    GroundMs* Ground() const { return m_pGround; }
    std::int32_t Id() const { return m_nId; }
    Endpoint Peer() const { return m_peer; }

    // One of these two follows the creation. The sizes must be within their bounds.
    void InitClient(const SctSizes& sizes);
    const SctTerms& Accept(const SctHandshake& request, Endpoint peer, const SctSizes& sizes);

    // From the user; Sct.h has the contracts.
    bool Connect(Endpoint peer);
    void Close();
    void SetCallbacks(SctReadCb onRead, SctReadCb onWrite, SctEventCb onEvent, void* user);
    bool SetTimeouts(MsTimeout read, MsTimeout write);
    bool SetWatermark(short directions, std::size_t low, std::size_t high);
    void Enable(short direction);
    void Disable(short direction);
    bool Write(const MsIoVec* pieces, std::size_t count);
    std::size_t Read(void* buffer, std::size_t size);
    evbuffer* Input() const { return m_input.Get(); }
    evbuffer* Output() const { return m_output.Get(); }

    /// Runs the connection's own work: a packet for it, or one of its timers. A fault that escapes the work leaves
    /// nothing of the traffic fit to go on, so the connection breaks, and one that its user has let go of is freed.
    template <class Work>
    void Guard(Work&& work);

    // From the port, which keeps the connection alive during the call and runs it under Guard.
    void SctConnectProcess(const SctHandshake& answer);
    void SctShutdownPktProcess();
    void SctCtrlPktProcess(const SctPacket& packet);
    /// May keep the packet.
    void SctDataPktProcess(SctPacketPtr& packet);
    /// The port is being released.
    void LosePort();

private:
    /// What reading and writing have in common.
    struct Direction {
        Direction(SctSock& sock, void (SctSock::*onNotify)(), short timeoutEvent);
        void RestartTimeout();
        void Stop();

        SctReadCb callback = nullptr;
        std::size_t low = 0;
        std::size_t high = 0;
        bool disabled = false;
        MsTimeout timeout = kMsNoTimeout;
        Timer notification; ///< Keeps the callback out of the user's own calls.
        Timer timeoutTimer;
    };

    static SctTime Now();
    /// A timer callback that runs the method under Guard.
    std::function<void()> Guarded(void (SctSock::*work)());

    void SctSetSockStatus(SctSockState state, const char* caller, int line);
    void EnterConnected(std::chrono::seconds livenessInterval);
    void StopTraffic();
    void Break();
    void Fail();
    void OnStateTimer();
    void ConnectSend();
    void ShutdownSend();
    void SctKeepAliveCb();
    void SctRecvLive();
    void Free();
    void SendHandshake();
    void SendEmpty(SctCtrlType type);
    void OnTrafficTimer();
    void ScheduleTraffic();

    void SendPacket(SctHeader header, std::string_view body) override;
    void SctOutputDrain() override;
    void SocketGotData() override;

    void PullInput();
    void PushOutput();
    void SctReadNotifyCb();
    void SctWriteNotifyCb();
    void OnTimeout(short event);
    /// The user's callback may close the connection.
    void RaiseEvent(short event);

    GroundMs* const m_pGround;
    const std::int32_t m_nId;
    SctPort* m_pPort; ///< Null once the connection has been freed or has lost its port.
    std::shared_ptr<SctSock> m_pUserHold;

    SctSockState m_state = SctSockState::Opened;
    Endpoint m_peer;
    std::int32_t m_nPeerId = 0;
    SctTerms m_terms;
    SctHandshake m_request; ///< What a client sends.

    /// Repeats the handshake in Connecting and the shutdown in Closing, and frees the connection in Closed.
    Timer m_stateTimer;
    int m_nSendCount = 0;
    Timer m_keepAliveTimer;
    Timer m_livenessTimer;
    SctTime m_lastControlSent{0};
    SctTime m_lastControlReceived{0};

    std::unique_ptr<SctSender> m_pSender;     ///< While Connected.
    std::unique_ptr<SctReceiver> m_pReceiver; ///< Also while Broken, for the bytes it still holds.
    Timer m_trafficTimer;                     ///< For the earlier of their deadlines.
    SctTime m_trafficDue = kSctNever;

    SctInput m_input;
    SctOutput m_output;
    Direction m_reading;
    Direction m_writing;
    SctEventCb m_onEvent = nullptr;
    void* m_pUser = nullptr;
    bool m_bBreakUnreported = false;
};

template <class Work>
void SctSock::Guard(Work&& work)
{
    const auto self = shared_from_this();
    if (!RunGuarded(work))
        Fail();
}

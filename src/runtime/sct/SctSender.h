// The sending half of a connection: cuts messages into numbered packets, paces them, and repeats them until they are
// acknowledged. There is no congestion window; only the period and the peer's flow window limit it.
// Pure logic, without clock or socket. No locking.
#pragma once

#include "runtime/sct/SctBuffers.h"
#include "runtime/sct/SctCarrier.h"
#include "runtime/sct/SctRate.h"
#include "runtime/sct/SctSndLossList.h"

class SctSender {
public:
    SctSender(SctCarrier& carrier, const SctTerms& terms, SctTime now);

    /// Takes whole messages while the send buffer has room. Returns whether it took any.
    bool SctSenderAddData(SctOutput& output, SctTime now);
    void OutgoingOnAck(const SctPacket& packet, SctTime now);
    /// False for a NAK that names something never sent, or a range that ends before it starts; the connection cannot
    /// go on after that. What the peer reports lost and is still in flight is sent again; the rest is old news.
    bool OutgoingOnNak(const SctPacket& packet, SctTime now);

    /// When OnTimer is due. Any call may move it, and it is never kSctNever while something is unacknowledged.
    SctTime Deadline() const { return std::min(m_sendDue, m_rateDue); }
    void OnTimer(SctTime now);

    SctTime Period() const { return m_rate.Period(); }

private:
    enum class State { None, Advance, Idle, ResendAll, ResendLost };

    /// A piece of one of m_messages.
    struct Packet {
        std::string_view payload;
        std::uint32_t info;
    };

    void Enter(State state, SctTime due);
    void GoIdle(SctTime now);
    void AdvanceSendPro(SctTime now);
    void SctSendIdle(SctTime now);
    void SctSendExpCheck(SctTime now);
    void SctSendResendAll(SctTime now);
    void SctSendResendLost(SctTime now);
    void Transmit(SctSeq seq, SctTime now);
    void StartRateTimer(SctTime now);

    void CutMessage();
    void SctSendRelease(int count);
    void OnRepeatedAck(SctTime now);
    void EndTimeoutResend();
    void AnswerAck(std::uint32_t ackNo, SctTime now);

    int InFlight() const { return SeqOff(m_lastAck, m_nextToSend); }
    int Held() const { return static_cast<int>(m_ring.size()); }
    bool HasUnsent() const { return InFlight() < Held(); }
    bool CanSendNew() const { return HasUnsent() && InFlight() + 1 < m_nFlowWindow; }
    bool IsResending() const { return m_state == State::ResendAll || m_state == State::ResendLost; }

    SctCarrier& m_carrier;
    const std::size_t m_nMss;
    const int m_nPacketLimit;
    const SctTime m_created;

    std::deque<std::string> m_messages; ///< Taken and not yet acknowledged to their end.
    std::string_view m_uncut;           ///< The end of the newest message, while the ring has no room for it.
    std::uint32_t m_nMsgNo = 0;         ///< Of the newest message.
    std::deque<Packet> m_ring; ///< From m_lastAck on. It grows on demand: most connections send next to nothing.
    SctSndLossList m_lossList;

    SctSeq m_lastAck;
    SctSeq m_nextToSend;
    /// How many of the numbers before m_lastAck were sent, up to half the sequence space: a number further back could
    /// as well be one still to come.
    int m_nAcknowledged = 0;

    State m_state = State::None;
    SctTime m_sendDue = kSctNever;
    SctTime m_rateDue = kSctNever;
    SctTime m_nextSendTime;
    SctRate m_rate;
    SctTime m_rtt = kSctInitialRtt;
    int m_nFlowWindow;

    SctTime m_lastAckTime;
    bool m_bAnyAcked = false;
    unsigned m_nRepeatedAcks = 0;
    SctTime m_lastAck2Time = SctTime::min();
    SctSeq m_lastAnswered = -1;

    std::optional<SctSeq> m_resendAt; ///< Where a time-out resend goes on.
    int m_nResendCount = 1;
    SctTime m_resendDeadline;
};

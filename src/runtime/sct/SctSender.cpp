/*
 * Cuts messages into packets, sends them at the pace that m_rate sets, and keeps them until they
 * are acknowledged. OnTimer drives a state machine: Advance sends new data, Idle waits for ACKs or
 * room, ResendLost works through NAKed packets, and ResendAll repeats what is unacknowledged after
 * a time-out. ACKs and NAKs change the state and its due time from outside. The ring's front is
 * always the packet numbered m_lastAck, and its payloads are views into m_messages, so ring,
 * number and messages must move together.
 */
#include "runtime/sct/SctSender.h"

#include "platform/Log.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr int kRingCapacity = 8192;

/// An ACK that has not come after this many round trips is overdue.
constexpr int kAckPatience = 5;
constexpr int kRepeatedAcksForResend = 4;
constexpr int kMaxResendCount = 5;
constexpr SctTime kResendBackOff = 100ms;
constexpr SctTime kResendGap = 10ms;
constexpr SctTime kMaxIdleWait = 1s;
constexpr SctTime kRateTimerSlack = 1ms;

constexpr SctTime kAck2Interval = 10ms;
constexpr SctTime kRepeatedAckInterval = 100ms;
constexpr std::int32_t kRttMask = 0x1FFFFFFF;

/// How many periods follow a packet. The pause that a probe pair skips is taken before it.
int PeriodsAfter(SctSeq seq)
{
    // The first two packets of an interval leave back to back as the probe pair. The double pause
    // before them keeps the average at one period a packet.
    const int place = seq % kSctProbeInterval;
    return place == 0 ? 0 : place == kSctProbeInterval - 1 ? 2 : 1;
}

} // namespace

SctSender::SctSender(SctCarrier& carrier, const SctTerms& terms, SctTime now)
    : m_carrier(carrier),
      m_nMss(static_cast<std::size_t>(terms.mss)),
      m_nPacketLimit(terms.sendPackets),
      m_created(now),
      m_lastAck(terms.initialSeq),
      m_nextToSend(terms.initialSeq),
      m_nextSendTime(now),
      m_rate(now),
      m_nFlowWindow(std::max(terms.peerFlowWindow, kSctMinFlowWindow)),
      m_lastAckTime(now),
      m_resendDeadline(now)
{
}

bool SctSender::SctSenderAddData(SctOutput& output, SctTime now)
{
    bool took = false;
    // The limit is tested before each message, so one long message may exceed it. The next has to
    // wait until m_uncut is empty, since that views the newest message.
    while (!output.IsEmpty() && m_uncut.empty() && Held() < m_nPacketLimit) {
        m_uncut = m_messages.emplace_back(output.Pop());
        m_nMsgNo = MsgNoInc(m_nMsgNo);
        CutMessage();
        took = true;
    }
    // Behind a full window the idle timer is left running, or a busy writer would put off the time-out for ever.
    if (m_state == State::None || (m_state == State::Idle && CanSendNew())) {
        // Starts the schedule afresh: a send time left in the past would let packets go without a
        // pause until it had caught up.
        m_nextSendTime = now;
        Enter(State::Advance, now);
    }
    return took;
}

/// A message longer than the ring is cut further whenever an ACK makes room.
void SctSender::CutMessage()
{
    while (!m_uncut.empty() && Held() < kRingCapacity) {
        const std::string_view piece = m_uncut.substr(0, m_nMss);
        m_uncut.remove_prefix(piece.size());
        // A piece that begins where the message begins is the first. With 1000-byte pieces, 2500
        // bytes give 1000 (first), 1000 and 500 (last), and a one-piece message carries both
        // flags.
        const std::uint32_t info = m_nMsgNo | (piece.data() == m_messages.back().data() ? kSctFirstOfMessage : 0) |
                                   (m_uncut.empty() ? kSctLastOfMessage : 0);
        m_ring.push_back({piece, info});
    }
}

void SctSender::OnTimer(SctTime now)
{
    if (m_rateDue <= now) {
        m_rate.SctSendRateTimer();
        m_rateDue = now + std::max(kAckPatience * m_rtt, kRateTimerSlack);
    }
    // Several steps may fall due in one call. Each handler must in the end move m_sendDue past
    // now, directly or through a change of state, or this would not finish.
    while (m_sendDue <= now) {
        if (m_state == State::Advance)
            AdvanceSendPro(now);
        else if (m_state == State::Idle)
            SctSendIdle(now);
        else if (m_state == State::ResendAll)
            SctSendResendAll(now);
        else
            SctSendResendLost(now);
    }
}

void SctSender::Enter(State state, SctTime due)
{
    m_state = state;
    m_sendDue = due;
}

void SctSender::GoIdle(SctTime now)
{
    Enter(State::Idle, now + 2 * m_rtt);
}

void SctSender::AdvanceSendPro(SctTime now)
{
    if (HasUnsent() && now < m_nextSendTime) {
        m_sendDue = m_nextSendTime;
    } else if (!CanSendNew()) {
        GoIdle(now);
    } else {
        Transmit(m_nextToSend, now);
        StartRateTimer(now);
        // Counts from the planned time and not from now, so a late timer does not lower the
        // average rate.
        m_nextSendTime += PeriodsAfter(m_nextToSend) * Period();
        m_nextToSend = SeqInc(m_nextToSend);
    }
}

void SctSender::SctSendIdle(SctTime now)
{
    const SctTime ackOverdue = m_lastAckTime + kAckPatience * m_rtt;
    if (InFlight() > 0 && now >= ackOverdue) {
        // Set before the check, which may return without changing state; the timer then wakes at
        // the deadline. If a resend does start, it replaces this with now.
        m_sendDue = m_resendDeadline;
        SctSendExpCheck(now);
    } else if (HasUnsent()) {
        Enter(State::Advance, now);
    } else if (InFlight() > 0) {
        m_sendDue = std::min(ackOverdue, now + kMaxIdleWait);
    } else {
        Enter(State::None, kSctNever);
    }
}

void SctSender::SctSendExpCheck(SctTime now)
{
    if (IsResending() || now < m_resendDeadline)
        return;
    // Uses the count from before this time-out: 1 gives the round trip plus 200 ms, and the cap of
    // 5 gives 600 ms.
    m_resendDeadline = now + m_rtt + (m_nResendCount + 1) * kResendBackOff;
    if (InFlight() == 0)
        return;
    // A position left from an unfinished resend means that no ACK has got past it, so the back-off
    // grows. Otherwise it starts again at 1.
    m_nResendCount = m_resendAt ? std::min(m_nResendCount + 1, kMaxResendCount) : 1;
    m_resendAt = m_lastAck;
    Enter(State::ResendAll, now);
}

/// Goes through everything unacknowledged; with nothing new behind it, round and round until an ACK comes.
void SctSender::SctSendResendAll(SctTime now)
{
    const SctSeq seq = m_resendAt.value_or(m_nextToSend);
    if (seq == m_nextToSend) {
        m_resendAt.reset();
        Enter(State::Advance, now);
        return;
    }
    Transmit(seq, now);
    // With 50 to 52 held and all sent, 52 is followed by 50 again. If an unsent 53 is held as
    // well, the position reaches m_nextToSend and the next pass returns to new data.
    m_resendAt = SeqLen(m_lastAck, seq) == Held() ? m_lastAck : SeqInc(seq);
    m_sendDue = m_nextSendTime = now + Period() + kResendGap;
}

void SctSender::SctSendResendLost(SctTime now)
{
    if (const std::optional<SctSeq> lost = m_lossList.TakeFirst()) {
        Transmit(*lost, now);
        m_sendDue = m_nextSendTime += Period();
    } else {
        Enter(State::Advance, now);
    }
}

void SctSender::Transmit(SctSeq seq, SctTime now)
{
    // Works as an index because the front is packet m_lastAck. With 100 there, packet 103 is
    // element 3.
    const Packet& packet = m_ring.at(static_cast<std::size_t>(SeqOff(m_lastAck, seq)));
    const auto ageMs = static_cast<std::uint32_t>((now - m_created) / 1ms);
    m_carrier.SendPacket({static_cast<std::uint32_t>(seq), packet.info, ageMs}, packet.payload);
}

void SctSender::StartRateTimer(SctTime now)
{
    m_rateDue = now + kAckPatience * m_rtt + kRateTimerSlack;
}

void SctSender::OutgoingOnAck(const SctPacket& packet, SctTime now)
{
    const std::optional<SctAck> ack = SctAck::Decode(packet.Body());
    // With m_lastAck at 100 and five packets in flight, next-expected numbers 100 to 105 are
    // accepted. Lower ones are outdated, and higher ones name packets that were not sent.
    const int covered = ack ? SeqOff(m_lastAck, ack->nextExpected) : -1;
    if (!ack || covered < 0 || covered > InFlight())
        return;
    m_nFlowWindow = std::max(ack->freeBuffer, kSctMinFlowWindow);
    m_lastAck = ack->nextExpected;
    // Tells OutgoingOnNak how far back a late NAK may reach. The cap keeps the sum within half the
    // sequence range.
    m_nAcknowledged = std::min(m_nAcknowledged + covered, kSctMaxSeq / 2);
    m_lastAckTime = now;

    // Once the stream has moved, an unchanged ACK is the peer asking for an ACK2 or announcing room.
    m_bAnyAcked = m_bAnyAcked || covered > 0;
    // Returning before the release is harmless to the ring, because covered is 0 here.
    if (!m_bAnyAcked) {
        OnRepeatedAck(now);
        return;
    }

    SctSendRelease(covered);
    if (InFlight() > 0) {
        StartRateTimer(now);
    } else {
        m_rateDue = kSctNever;
        if (!HasUnsent())
            m_rate.Restart();
    }
    EndTimeoutResend();

    if (ack->rttUs > 0)
        m_rtt = std::clamp(std::chrono::microseconds(ack->rttUs & kRttMask), 1us, kSctMaxRtt);
    // EndTimeoutResend may just have set None, which has no timer, so sending has to be revived
    // after it.
    if (m_state == State::None && Held() > 0)
        Enter(State::Advance, now);
    // Comes after the round-trip update, which it uses to detect congestion.
    m_rate.SctRateOnAck(*ack, m_rtt, now);
    AnswerAck(packet.header.info, now);
}

void SctSender::OnRepeatedAck(SctTime now)
{
    // Equality makes the fourth repeat trigger the check, and the fifth does not.
    if (++m_nRepeatedAcks == kRepeatedAcksForResend) {
        RUNTIME_LOG("Repeat ack recieved! %d", m_lastAck);
        SctSendExpCheck(now);
    }
    if (now - kRepeatedAckInterval >= m_lastAck2Time) {
        m_lastAnswered = m_lastAck;
        m_lastAck2Time = now;
    }
}

void SctSender::SctSendRelease(int count)
{
    m_lossList.DropBefore(m_lastAck);
    bool freedMessage = false;
    for (; count > 0; --count, m_ring.pop_front()) {
        // A message is freed with its last packet, since the earlier ones view its text too. One
        // still being cut has no last packet in the ring yet, so it stays.
        if (m_ring.front().info & kSctLastOfMessage) {
            m_messages.pop_front();
            freedMessage = true;
        }
    }
    CutMessage();
    if (freedMessage)
        m_carrier.SctOutputDrain();
}

/// A time-out resend is over once the packet that it would send next has been acknowledged.
void SctSender::EndTimeoutResend()
{
    // With the position at 55, an ACK that expects 55 changes nothing, and one that expects 56
    // ends the resend.
    if (!m_resendAt || SeqCmp(m_lastAck, *m_resendAt) <= 0)
        return;
    m_resendAt.reset();
    if (m_state == State::ResendAll)
        Enter(State::None, kSctNever);
}

void SctSender::AnswerAck(std::uint32_t ackNo, SctTime now)
{
    // Within 10 ms of the previous answer an ACK with new progress gets none. One that repeats the
    // answered number does, as the peer may have missed the ACK2.
    if (now - kAck2Interval <= m_lastAck2Time && m_lastAck != m_lastAnswered)
        return;
    m_lastAnswered = m_lastAck;
    m_lastAck2Time = now;
    m_carrier.SendPacket(SctHeader::Control(SctCtrlType::Ack2, ackNo), kSctEmptyBody);
}

bool SctSender::OutgoingOnNak(const SctPacket& packet, SctTime now)
{
    constexpr std::size_t kWord = sizeof(std::uint32_t);
    const SctSeq lastSent = SeqDec(m_nextToSend);
    int newlyLost = 0;
    for (ByteReader reader(packet.Body()); reader.Left() >= kWord;) {
        const std::size_t index = (packet.Body().size() - reader.Left()) / kWord;
        const auto word = reader.Big<std::uint32_t>();
        // A marked word starts a range whose end is the next word: marked 100, 103, 107 means 100
        // to 103 and then 107. A marked word at the very end counts as a single packet.
        const bool isRange = (word & kSctLossRangeBit) != 0 && reader.Left() >= kWord;
        const SctSeq first = SeqOf(word);
        const SctSeq last = isRange ? SeqOf(reader.Big<std::uint32_t>()) : first;
        // Offsets from the oldest unacknowledged packet. Before it lies what has been acknowledged since.
        const int from = SeqOff(m_lastAck, first);
        const int to = SeqOff(m_lastAck, last);
        // Refuses numbers older than the acknowledged past, reversed ranges and packets not yet
        // sent. Entries before the bad one are already in the loss list.
        if (from < -m_nAcknowledged || from > to || to >= InFlight()) {
            if (isRange)
                RUNTIME_LOG("[ %zu ] %X-%X, now %d", index, first, last, lastSent);
            else
                RUNTIME_LOG("pLossList[ %zu ]=%X, nSndCurrSeqNo=%d, nLastRcvAckSeq=%d", index, first, lastSent,
                            m_lastAck);
            return false;
        }
        // With m_lastAck at 100, a report of 98 to 101 adds 100 to 101, and one of 95 to 98 adds
        // nothing.
        if (to >= 0)
            newlyLost += m_lossList.Insert(from < 0 ? m_lastAck : first, last);
    }

    // A repeated NAK for packets already listed does not slow the rate again.
    if (newlyLost > 0)
        m_rate.SctRateOnLoss(m_rtt, now);
    // Read after SctRateOnLoss, so that the slower period applies at once.
    m_nextSendTime = now + Period();
    // If lost packets are already being resent, the due time stands, and further NAKs do not speed
    // the resending up.
    if (m_state != State::ResendLost)
        Enter(State::ResendLost, now);
    return true;
}

/*
 * Stores packets in a ring by sequence number, moves the in-order point m_lastInOrder over each
 * unbroken run, and lets SctPullInput carry packets up to that point to the reader. A gap sets
 * m_nakPoint, and until the in-order point reaches it, new data brings on NAKs rather than ACKs.
 * One deadline, m_due, serves both kinds of repeat. ACK2 answers are matched against m_ackHistory
 * to smooth the round trip and to stop the ACK repeats.
 */
#include "runtime/sct/SctReceiver.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

/// Further progress than this since the last ACK is acknowledged at once, less after the delay.
constexpr int kUnackedLimit = 4;
constexpr SctTime kAckDelay = 200ms;
constexpr int kAckSteps = 6;
constexpr std::size_t kMaxLiveAcks = 255;

constexpr SctTime kNakBackOff = 300ms;
constexpr int kMaxNakCount = 4;

} // namespace

SctReceiver::SctReceiver(SctCarrier& carrier, const SctTerms& terms, SctTime now)
    : m_carrier(carrier),
      m_ring(terms.recvPackets),
      m_lastDelivered(SeqDec(terms.initialSeq)),
      m_lastInOrder(m_lastDelivered),
      m_meters(now),
      m_lastAcked(terms.initialSeq),
      m_nAdvertisedRoom(terms.recvPackets)
{
}

void SctReceiver::IncomingOnData(SctPacketPtr& packet, SctTime now)
{
    // Read now, because Store may move the packet away.
    const SctSeq seq = packet->header.Seq();
    if (!IsBackedUp())
        m_meters.OnPacket(packet->header, now);
    if (!Store(packet))
        return;
    if (seq != SeqInc(m_lastInOrder)) {
        ReportGapBefore(seq, now);
        return;
    }
    AcknowledgeProgress(AdvanceInOrder(), now);
    m_carrier.SocketGotData();
}

bool SctReceiver::Store(SctPacketPtr& packet)
{
    const SctSeq seq = packet->header.Seq();
    const int offset = SeqOff(m_lastInOrder, seq);
    // With 100 as the in-order point, packet 100 or older has been taken already, and 101 has
    // offset 1.
    if (offset < 1)
        return false;
    if (offset > Room()) {
        RUNTIME_LOG("Full of packets");
        RUNTIME_LOG("nOffset=%d, freesize=%d, windows=%d, seqlen=%d, waitMsg=%d", offset,
                    m_ring.Capacity() - RingArySize(m_ring), Room(), m_ring.Capacity() - Room(), m_nWaitingMessages);
        return false;
    }
    if (!RingAryInsert(m_ring, seq, std::move(packet))) {
        RUNTIME_LOG("Repeated!");
        return false;
    }
    return true;
}

void SctReceiver::ReportGapBefore(SctSeq seq, SctTime now)
{
    // With 10 in order and 14 stored, the arrival of 17 reports 15 to 16. When 18 follows, its
    // predecessor is there and nothing is sent.
    const SctSeq stored = RingAryPrevKey(m_ring, seq);
    const SctSeq firstMissing = SeqInc(stored == kRingAryNoKey ? m_lastInOrder : stored);
    if (firstMissing == seq)
        return;
    // The first gap alone sets the timer. Later gaps raise the NAK point without putting off the
    // repeat.
    if (!m_nakPoint) {
        m_nNakCount = 1;
        m_due = now + m_rtt + kNakBackOff;
    }
    if (!m_nakPoint || SeqCmp(seq, *m_nakPoint) > 0)
        m_nakPoint = seq;

    ByteWriter body;
    SctLossEntry(body, firstMissing, SeqDec(seq));
    m_carrier.SendPacket(SctHeader::Control(SctCtrlType::Nak), body.Bytes());
}

/// Returns whether a message has become complete.
bool SctReceiver::AdvanceInOrder()
{
    const int waitingBefore = m_nWaitingMessages;
    // If 12 and 13 are already stored, the arrival of 11 moves the point from 10 straight to 13.
    while (const SctPacketPtr* next = RingAryGet(m_ring, SeqInc(m_lastInOrder))) {
        m_lastInOrder = SeqInc(m_lastInOrder);
        m_nWaitingMessages += (*next)->header.EndsMessage();
    }
    return m_nWaitingMessages > waitingBefore;
}

void SctReceiver::AcknowledgeProgress(bool completedMessage, SctTime now)
{
    if (m_nakPoint) {
        // Some gap below the NAK point is still open, so the timer stays with the NAK.
        if (SeqCmp(m_lastInOrder, *m_nakPoint) < 0)
            return;
        m_nakPoint.reset();
        m_due = now + kAckDelay;
        // m_lastAcked is a next-expected number: if it is 100, packet 104 gives offset 4 and
        // waits, and 105 triggers the ACK.
        SctSendAck(now);
    } else if (completedMessage || SeqOff(m_lastAcked, m_lastInOrder) > kUnackedLimit) {
        SctSendAck(now);
        EnsureTimer(now + 2 * m_rtt);
    } else {
        EnsureTimer(now + kAckDelay);
    }
}

void SctReceiver::EnsureTimer(SctTime due)
{
    // A running timer is kept, or a steady flow of packets would postpone the ACK for ever.
    if (m_due == kSctNever)
        m_due = due;
}

bool SctReceiver::SctPullInput(SctInput& input, std::size_t high, SctTime now)
{
    const SctSeq deliveredBefore = m_lastDelivered;
    while (m_lastDelivered != m_lastInOrder && input.Length() < high) {
        // While the two numbers differ, the ring's head is an in-order packet, so the pop yields
        // one.
        SctPacketPtr packet = RingAryPopHead(m_ring).value_or(nullptr);
        m_lastDelivered = packet->header.Seq();
        m_nWaitingMessages -= packet->header.EndsMessage();
        input.Append(std::move(packet));
    }

    if (m_bAnnounceRoom && Room() >= m_ring.Capacity() / 2) {
        m_bAnnounceRoom = false;
        // Asked before the ACK is sent, as sending it updates the advertised room that this test
        // reads.
        if (IsBackedUp()) {
            SctSendAck(now);
            EnsureTimer(now + 2 * m_rtt);
        }
    }
    return m_lastDelivered != deliveredBefore;
}

void SctReceiver::SctSendAck(SctTime now)
{
    SctAck ack;
    ack.nextExpected = SeqInc(m_lastInOrder);
    ack.rttUs = static_cast<std::int32_t>(m_rtt.count());
    ack.delayFigure = m_meters.DelayFigure();
    ack.freeBuffer = m_nAdvertisedRoom = std::max(Room(), kSctMinFlowWindow);
    // Judged by the room just advertised, so it has to follow that assignment.
    if (IsBackedUp())
        m_meters.Suspend();
    ack.arrivalSpeed = m_meters.SctArrivalSpeed(now);
    ack.linkCapacity = m_meters.SctLinkCapacity();

    // An ACK without progress lengthens the next interval. The step runs from 0 to 5 and wraps,
    // and an ACK2 sets it back to 0.
    if (ack.nextExpected == m_lastAcked)
        m_nAckStep = (m_nAckStep + 1) % kAckSteps;
    m_lastAcked = ack.nextExpected;
    if (m_ackHistory.size() == kMaxLiveAcks)
        m_ackHistory.pop_front();
    m_ackHistory.push_back({++m_nAckNo, ack.nextExpected, now});
    m_carrier.SendPacket(SctHeader::Control(SctCtrlType::Ack, m_nAckNo), ack.Encode());
}

void SctReceiver::OnTimer(SctTime now)
{
    if (now < m_due)
        return;
    if (m_nakPoint)
        SctNakTimer(now);
    else
        SctAckTimer(now);
}

/// Repeats the ACK, at growing intervals, until the peer confirms it.
void SctReceiver::SctAckTimer(SctTime now)
{
    SctSendAck(now);
    // At step 2 with a round trip of 100 ms the next repeat comes after (2 + 100) * 4 = 408 ms.
    m_due = now + (m_nAckStep * 1ms + m_rtt) * (m_nAckStep + 2);
}

/// Reports every gap again. What does not fit is left for a later NAK.
void SctReceiver::SctNakTimer(SctTime now)
{
    // On top of the round trip the waits are 600, 900, 1200 and then 1500 ms, where the capped
    // count holds them.
    m_due = now + m_rtt + (m_nNakCount + 1) * kNakBackOff;
    m_nNakCount = std::min(m_nNakCount + 1, kMaxNakCount);

    ByteWriter body;
    SctSeq expected = SeqInc(m_lastInOrder);
    for (SctSeq seq = RingAryMinKey(m_ring); seq != kRingAryNoKey; seq = RingAryNextKey(m_ring, seq)) {
        // In-order packets that the reader has not pulled yet are still in the ring.
        if (SeqCmp(seq, expected) < 0)
            continue;
        // With 10 in order and 13, 14 and 17 stored, the entries are 11 to 12 and 15 to 16.
        if (seq != expected && !SctLossEntry(body, expected, SeqDec(seq)))
            break;
        expected = SeqInc(seq);
    }
    m_carrier.SendPacket(SctHeader::Control(SctCtrlType::Nak), body.Bytes());
}

void SctReceiver::SctOnAck2(const SctPacket& packet, SctTime now)
{
    const std::uint32_t ackNo = packet.header.info;
    const auto answered = std::find_if(m_ackHistory.begin(), m_ackHistory.end(),
                                       [ackNo](const SentAck& sent) { return sent.ackNo == ackNo; });
    if (answered == m_ackHistory.end()) {
        RUNTIME_LOG("nAck:%d", static_cast<int>(ackNo));
        return;
    }
    const auto sample = std::chrono::duration_cast<std::chrono::microseconds>(now - answered->time);
    // A sample of 180 ms, if below the cap, moves a round trip of 100 ms to 110 ms.
    m_rtt = (std::min(sample, kSctMaxRtt) + 7 * m_rtt) / 8;
    const SctSeq confirmed = answered->nextExpected;
    // Older ACKs go too, so a late ACK2 for one of them is logged above and ignored.
    m_ackHistory.erase(m_ackHistory.begin(), answered + 1);

    m_nAckStep = 0;
    // The timer stops when the confirmed ACK covered everything in order. With a NAK point it
    // belongs to the NAK.
    if (!m_nakPoint && confirmed == SeqInc(m_lastInOrder))
        m_due = kSctNever;
}

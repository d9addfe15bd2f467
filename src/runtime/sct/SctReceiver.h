// The receiving half of a connection: puts data packets in order, reports gaps, acknowledges, and measures the round
// trip from the answers to its ACKs. Pure logic, without clock or socket. No locking.
#pragma once

#include "runtime/containers/RingAry.h"
#include "runtime/sct/SctBuffers.h"
#include "runtime/sct/SctCarrier.h"
#include "runtime/sct/SctMeters.h"

class SctReceiver {
public:
    SctReceiver(SctCarrier& carrier, const SctTerms& terms, SctTime now);

    /// Takes the packet away from the caller when it is stored.
    void IncomingOnData(SctPacketPtr& packet, SctTime now);
    void SctOnAck2(const SctPacket& packet, SctTime now);

    /// Moves packets that are in order to the input while that holds fewer than high bytes. Returns whether any moved.
    bool SctPullInput(SctInput& input, std::size_t high, SctTime now);
    /// The reader is back from a pause. If the peer was last told of a nearly full buffer, it gets an ACK as soon as
    /// there is room again: a sender that has run into the closed window may be waiting for nothing else.
    void AnnounceRoom() { m_bAnnounceRoom = true; }

    /// When OnTimer is due. Any call may move it.
    SctTime Deadline() const { return m_due; }
    void OnTimer(SctTime now);

private:
    struct SentAck {
        std::uint32_t ackNo;
        SctSeq nextExpected;
        SctTime time;
    };

    bool Store(SctPacketPtr& packet);
    void ReportGapBefore(SctSeq seq, SctTime now);
    bool AdvanceInOrder();
    void AcknowledgeProgress(bool completedMessage, SctTime now);
    void SctSendAck(SctTime now);
    void SctAckTimer(SctTime now);
    void SctNakTimer(SctTime now);
    void EnsureTimer(SctTime due);

    /// How far beyond the in-order point a packet may lie.
    int Room() const { return m_ring.Capacity() - SeqLen(m_lastDelivered, m_lastInOrder); }

    /// Whether the peer was last told of a nearly full buffer. What arrives then shows the reader's pace and not the
    /// path's, and is not measured: a sender that took it for the path's would crawl long after the reader is back.
    bool IsBackedUp() const { return m_nAdvertisedRoom < m_ring.Capacity() / 2; }

    SctCarrier& m_carrier;
    RingAry<SctPacketPtr> m_ring;
    SctSeq m_lastDelivered;
    SctSeq m_lastInOrder;
    int m_nWaitingMessages = 0;
    SctMeters m_meters;

    /// The one timer repeats the NAK while there is a NAK point, and the ACK otherwise.
    SctTime m_due = kSctNever;
    std::optional<SctSeq> m_nakPoint; ///< The highest packet with a gap before it.
    int m_nNakCount = 1;

    SctSeq m_lastAcked; ///< The next-expected number of the last ACK.
    std::uint32_t m_nAckNo = 0;
    int m_nAckStep = 0;
    int m_nAdvertisedRoom;
    bool m_bAnnounceRoom = false;
    std::deque<SentAck> m_ackHistory;
    std::chrono::microseconds m_rtt = kSctInitialRtt;
};

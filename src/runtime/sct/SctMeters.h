// What a receiver measures about the path and reports in its ACKs. No locking.
#pragma once

#include "runtime/sct/SctPacket.h"
#include "runtime/sct/SctTime.h"

class SctMeters {
public:
    explicit SctMeters(SctTime now);

    /// Every data packet counts, also one that is then dropped.
    void OnPacket(const SctHeader& header, SctTime now);

    /// The time from the last ACK until the next packet is not counted.
    void Suspend() { m_bSuspended = true; }

    /// Packets per second since the fifteenth call before this one; 0 when no time has passed.
    std::int32_t SctArrivalSpeed(SctTime now);
    /// Packets per second, judged by the gaps within probe pairs; 0 when those were too short to measure.
    std::int32_t SctLinkCapacity() const;
    /// By how many percent the gaps between arrivals differ from those between departures, smoothed.
    std::int32_t DelayFigure() const { return m_nDelayFigure; }

private:
    static constexpr std::size_t kSamples = 16;

    struct Slot {
        std::int64_t packets = 0;
        SctTime duration{0};
    };

    void CongestionOnPkt(std::uint32_t timeStampMs, SctTime now);

    std::array<Slot, kSamples> m_slots;
    std::size_t m_nSlot = 0;
    SctTime m_slotStart;
    bool m_bSuspended = false;

    std::array<SctTime, kSamples> m_probeGaps;
    std::size_t m_nProbe = 0;
    SctTime m_probeStart;

    std::uint32_t m_nLastStampMs = 0;
    SctTime m_lastArrival;
    SctTime m_roundStart;
    SctTime m_roundDeviation{0};
    std::size_t m_nRoundPackets = 0;
    std::int32_t m_nDelayFigure = 50;
};

#include "runtime/sct/SctMeters.h"

#include <algorithm>
#include <limits>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr SctTime kSecond = 1s;
constexpr SctTime kInitialProbeGap = 1ms;
/// A probe gap counts as at most this many times longer or shorter than the median.
constexpr int kProbeSpread = 8;

std::int32_t FitWord(std::int64_t value)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

SctMeters::SctMeters(SctTime now) : m_slotStart(now), m_probeStart(now), m_lastArrival(now), m_roundStart(now)
{
    m_probeGaps.fill(kInitialProbeGap);
}

void SctMeters::OnPacket(const SctHeader& header, SctTime now)
{
    if (std::exchange(m_bSuspended, false)) {
        m_slots[m_nSlot] = {};
        m_slotStart = now;
    }
    ++m_slots[m_nSlot].packets;
    const int place = header.Seq() % kSctProbeInterval;
    if (place == 0) {
        m_probeStart = now;
    } else if (place == 1) {
        m_probeGaps[m_nProbe] = now - m_probeStart;
        m_nProbe = (m_nProbe + 1) % kSamples;
    }
    CongestionOnPkt(header.timeStampMs, now);
}

std::int32_t SctMeters::SctArrivalSpeed(SctTime now)
{
    if (!m_bSuspended) {
        m_slots[m_nSlot].duration = now - m_slotStart;
        m_nSlot = (m_nSlot + 1) % kSamples;
        m_slots[m_nSlot] = {};
        m_slotStart = now;
    }

    Slot total;
    for (const Slot& slot : m_slots) {
        total.packets += slot.duration > 0ns ? slot.packets : 0;
        total.duration += slot.duration;
    }
    return total.duration > 0ns ? FitWord(FitWord(total.packets) * kSecond / total.duration) : 0;
}

std::int32_t SctMeters::SctLinkCapacity() const
{
    std::array<SctTime, kSamples> gaps = m_probeGaps;
    std::nth_element(gaps.begin(), gaps.begin() + kSamples / 2, gaps.end());
    const SctTime median = gaps[kSamples / 2];
    if (median <= 0ns)
        return 0;
    SctTime sum = 1ns;
    for (const SctTime gap : gaps)
        sum += std::clamp(gap, median / kProbeSpread, median * kProbeSpread);
    return FitWord(kSecond / sum * std::int64_t{kSamples});
}

void SctMeters::CongestionOnPkt(std::uint32_t timeStampMs, SctTime now)
{
    const std::chrono::milliseconds sendGap(std::max(static_cast<std::int32_t>(timeStampMs - m_nLastStampMs), 0));
    m_roundDeviation += std::chrono::abs(now - m_lastArrival - sendGap);
    m_nLastStampMs = timeStampMs;
    m_lastArrival = now;
    if (++m_nRoundPackets < kSamples)
        return;

    if (now > m_roundStart)
        m_nDelayFigure =
            FitWord((std::int64_t{7} * m_nDelayFigure + m_roundDeviation * 100 / (now - m_roundStart)) / 8);
    m_roundDeviation = 0ns;
    m_nRoundPackets = 0;
    m_roundStart = now;
}

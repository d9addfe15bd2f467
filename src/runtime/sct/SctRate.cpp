#include "runtime/sct/SctRate.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr SctTime kSecond = 1s;
/// At least ten packets a second.
constexpr SctTime kMaxPeriod = 100ms;
/// A round trip longer than this means that a queue on the way is filling up.
constexpr SctTime kCongestedRtt = 1500ms;
constexpr SctTime kCongestedSecond = 850ms;

} // namespace

void SctRate::SctRateOnAck(const SctAck& ack, SctTime rtt, SctTime now)
{
    if (ack.arrivalSpeed > 0)
        m_nArrivalSpeed = ack.arrivalSpeed;
    if (ack.linkCapacity > 0)
        m_nLinkCapacity = ack.linkCapacity;

    const SctTime target = kSecond / m_nLinkCapacity;
    if (rtt > kCongestedRtt) {
        SlowDownTo(kCongestedSecond / m_nArrivalSpeed);
    } else if (target >= m_period) {
        m_period = target;
    } else {
        m_period = std::max(m_bRestored ? Shortened(now) : m_savedPeriod, target);
        m_bRestored = true;
        m_lastShortening = now;
    }
    m_period = std::min(m_period, kMaxPeriod);
}

void SctRate::SctRateOnLoss(SctTime rtt, SctTime now)
{
    if (m_lastDecrease && now < *m_lastDecrease + rtt + 16 * (m_period + 6250us))
        return;
    m_lastDecrease = now;
    SlowDownTo(std::min(m_period + m_period / 4, kMaxPeriod));
}

void SctRate::SctSendRateTimer()
{
    m_period = kSecond / m_nArrivalSpeed;
}

void SctRate::Restart()
{
    m_nLinkCapacity = m_nArrivalSpeed = kInitialPacketsPerSecond;
    m_period = m_savedPeriod = kInitialPeriod;
}

/// A long period loses up to seven eighths of itself in a second, a short one ever less.
SctTime SctRate::Shortened(SctTime now) const
{
    using Real = long double;
    const auto kept = static_cast<Real>((512 * m_period + 800ms).count()) / (4096 * m_period + 800ms).count();
    const Real seconds = std::chrono::duration<Real>(now - m_lastShortening).count();
    const Real factor = std::max<Real>(1 - (1 - kept) * seconds, 0);
    return std::chrono::duration_cast<SctTime>(m_period * factor);
}

void SctRate::SlowDownTo(SctTime period)
{
    m_savedPeriod = m_period;
    m_bRestored = false;
    m_period = period;
}

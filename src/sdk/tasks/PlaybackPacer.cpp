#include "sdk/tasks/PlaybackPacer.h"

#include <cstdlib>

namespace netaccess_p2pquorvasdk {

namespace {

constexpr std::uint64_t kWindowMs = 8000;
constexpr std::uint64_t kWindowGapMs = 2000;
constexpr std::uint64_t kWindowStepMs = kWindowMs + kWindowGapMs;

constexpr int kMaxSpeedShift = 4;
constexpr int kFrameRateTolerance = 2;

/// Taken off each interval for the time that waking and delivering cost.
constexpr int kOverheadMs = 3;

} // namespace

void PlaybackPacer::StartAt(std::uint32_t seconds)
{
    m_nWinStart = std::uint64_t{seconds} * 1000;
    m_nWinEnd = m_nWinStart + kWindowMs;
    m_bNextWindowExpected = false;
}

void PlaybackPacer::SetSpeed(int speed)
{
    m_nSpeed = speed;
    ComputeInterval();
}

std::int64_t PlaybackPacer::DueTime(const DataParam& frame)
{
    if (m_bPaused)
        return m_bStep ? kNow : kNever;
    if (IsAudio(frame))
        return kNow;
    if (std::abs(frame.nFrameRate - m_nFrameRate) > kFrameRateTolerance) {
        m_nFrameRate = frame.nFrameRate;
        ComputeInterval();
    }
    return IsInWindow() ? m_nLastDeliver + m_nInterval : kNow;
}

void PlaybackPacer::NoteDelivered(const DataParam& frame, std::int64_t nowMs)
{
    if (!IsAudio(frame)) {
        m_nLastDeliver = nowMs;
        if (m_bPaused)
            m_bStep = false;
    }
    m_nLastTs = frame.nTimeMs;
}

bool PlaybackPacer::IsAtWindowEnd() const
{
    return m_nLastTs >= m_nWinEnd && m_nLastTs < m_nWinEnd + (m_bNextWindowExpected ? kWindowStepMs : kWindowGapMs);
}

void PlaybackPacer::AdvanceWindow()
{
    // The start stays where it is, or the frames of the gap would go out in one burst.
    m_nWinEnd += kWindowStepMs;
    m_bNextWindowExpected = false;
}

std::uint32_t PlaybackPacer::NextWindowSeconds() const
{
    return static_cast<std::uint32_t>((m_nWinEnd + kWindowGapMs) / 1000);
}

bool PlaybackPacer::IsInWindow() const
{
    return m_nLastTs >= m_nWinStart && m_nLastTs <= m_nWinEnd + kWindowGapMs;
}

void PlaybackPacer::ComputeInterval()
{
    int rate = m_nFrameRate;
    if (m_nSpeed >= 0 && m_nSpeed <= kMaxSpeedShift)
        rate <<= m_nSpeed;
    else if (m_nSpeed < 0 && m_nSpeed >= -kMaxSpeedShift)
        rate >>= -m_nSpeed;
    if (rate != 0)
        m_nInterval = 1000 / rate - kOverheadMs;
}

} // namespace netaccess_p2pquorvasdk

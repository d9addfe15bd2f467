#include "sdk/tasks/PlaybackPacer.h"

#include <cstdlib>

namespace netaccess_p2pquorvasdk {

namespace {

constexpr std::uint64_t kWindowMs = 8000;
constexpr std::uint64_t kWindowGapMs = 2000;
constexpr std::uint64_t kWindowStepMs = kWindowMs + kWindowGapMs;

constexpr int kMaxSpeedShift = 4;
constexpr int kFrameRateTolerance = 2;

} // namespace

void PlaybackPacer::StartAt(std::uint32_t seconds)
{
    m_nWinStart = std::uint64_t{seconds} * 1000;
    m_nWinEnd = m_nWinStart + kWindowMs;
    m_bNextWindowExpected = false;
    Reschedule();
}

void PlaybackPacer::SetSpeed(int speed)
{
    m_nSpeed = speed;
    ComputeRate();
}

void PlaybackPacer::SetPaused(bool paused)
{
    if (paused != m_bPaused)
        Reschedule();
    m_bPaused = paused;
}

std::int64_t PlaybackPacer::DueTime(const DataParam& frame)
{
    if (m_bPaused)
        return m_bStep ? kNow : kNever;
    if (IsAudio(frame))
        return kNow;
    if (std::abs(frame.nFrameRate - m_nFrameRate) > kFrameRateTolerance) {
        m_nFrameRate = frame.nFrameRate;
        ComputeRate();
    }
    return IsInWindow() ? NextVideoDue() : kNow;
}

void PlaybackPacer::NoteDelivered(const DataParam& frame, std::int64_t nowMs)
{
    if (!IsAudio(frame)) {
        // A frame let through a pause, or out of the window, does not keep to the schedule.
        if (m_bPaused || !IsInWindow()) {
            Reschedule();
        } else if (m_bOnSchedule && (nowMs - NextVideoDue()) * m_nRate < 1000) {
            ++m_nScheduled;
        } else {
            m_bOnSchedule = true;
            m_nScheduleStart = nowMs;
            m_nScheduled = 0;
        }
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
    // The start stays where it is, or the frames of the gap would go out in one burst. Frames go on without a break
    // here, and so does the schedule.
    m_nWinEnd += kWindowStepMs;
    m_bNextWindowExpected = false;
}

std::uint32_t PlaybackPacer::NextWindowSeconds() const
{
    return static_cast<std::uint32_t>((m_nWinEnd + kWindowGapMs) / 1000);
}

void PlaybackPacer::ExpectNextWindow()
{
    m_bNextWindowExpected = true;
    Reschedule();
}

bool PlaybackPacer::IsInWindow() const
{
    return m_nLastTs >= m_nWinStart && m_nLastTs <= m_nWinEnd + kWindowGapMs;
}

void PlaybackPacer::ComputeRate()
{
    int rate = m_nFrameRate;
    if (m_nSpeed >= 0 && m_nSpeed <= kMaxSpeedShift)
        rate <<= m_nSpeed;
    else if (m_nSpeed < 0 && m_nSpeed >= -kMaxSpeedShift)
        rate >>= -m_nSpeed;
    // A rate too low to say keeps the last one.
    if (rate > 0 && rate != m_nRate) {
        m_nRate = rate;
        Reschedule();
    }
}

std::int64_t PlaybackPacer::NextVideoDue() const
{
    if (!m_bOnSchedule)
        return m_nLastDeliver + Offset(1);
    return m_nScheduleStart + Offset(m_nScheduled + 1);
}

std::int64_t PlaybackPacer::Offset(std::int64_t frames) const
{
    return (frames * 1000 + m_nRate - 1) / m_nRate;
}

} // namespace netaccess_p2pquorvasdk

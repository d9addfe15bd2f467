// When each frame of a recording is due at the host, and where in the recording a new request would take up.
// It has no clock and no lock: its task supplies both.
#pragma once

#include "sdk/HostRecords.h"

#include <limits>

namespace netaccess_p2pquorvasdk {

/// Video frames follow a schedule: the n-th frame after the schedule's start is due n frame periods after the first,
/// so a late wake-up delays one frame and is made up by the next, and the rate holds however late the waits end.
/// The schedule starts again, one period after the last frame, after a pause, a step, a change of speed or frame rate,
/// a new position in the recording, and when delivery has fallen a whole period behind it (the host or the device
/// held it up), which would otherwise be made up in a burst. No frame goes out before its time.
///
/// The window is the stretch of recording, 8 s long, that the last request covers. The next begins 2 s after its end.
class PlaybackPacer {
public:
    static constexpr std::int64_t kNow = 0;
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    /// The device was asked to play from here.
    void StartAt(std::uint32_t seconds);

    /// The frame rate is multiplied by 2 to the power of the speed, from -4 to 4.
    void SetSpeed(int speed);
    void SetPaused(bool paused);
    bool IsPaused() const { return m_bPaused; }

    /// Lets frames through the pause, up to and including one video frame.
    void Step() { m_bStep = true; }

    /// The time at which the next frame may go. Frames far from the position asked for are left over from before a
    /// seek, and are not held back.
    std::int64_t DueTime(const DataParam& frame);
    void NoteDelivered(const DataParam& frame, std::int64_t nowMs);

    std::uint64_t LastTimeStamp() const { return m_nLastTs; }

    /// Whether delivery has just got to the window's end.
    bool IsAtWindowEnd() const;
    void AdvanceWindow();

    std::uint32_t NextWindowSeconds() const;

    /// The device was asked again from NextWindowSeconds, so delivery will jump there.
    void ExpectNextWindow();

private:
    bool IsInWindow() const;
    void ComputeRate();
    void Reschedule() { m_bOnSchedule = false; }
    /// The time of the next video frame on the schedule, or one period after the last when there is none.
    std::int64_t NextVideoDue() const;
    /// Whole milliseconds from the schedule's start to its n-th frame, rounded up so that no frame is early.
    std::int64_t Offset(std::int64_t frames) const;

    bool m_bPaused = false;
    bool m_bStep = false;
    bool m_bNextWindowExpected = false;
    int m_nSpeed = 0;
    int m_nFrameRate = 25;
    int m_nRate = 25; ///< Frames per second delivered: the frame rate with the speed applied.

    // Clock times, in milliseconds.
    std::int64_t m_nLastDeliver = std::numeric_limits<std::int32_t>::min();
    bool m_bOnSchedule = false;
    std::int64_t m_nScheduleStart = 0;
    std::int64_t m_nScheduled = 0; ///< Video frames delivered on the schedule after the one that started it.

    // Times in the recording, in milliseconds.
    std::uint64_t m_nWinStart = 0;
    std::uint64_t m_nWinEnd = 0;
    std::uint64_t m_nLastTs = 0;
};

} // namespace netaccess_p2pquorvasdk

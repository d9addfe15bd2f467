// The monotonic clock, for intervals, and the wall clock, for log lines, file names and values sent to peers.
// Any thread.
#pragma once

#include <cstdint>
#include <functional>

/// Time since an arbitrary start. Never goes back.
std::int64_t MonotonicUs();
std::int64_t MonotonicMs();

/// Moves the monotonic clock ahead and tells every ClockJumpListener, so that timers and timed waits which have
/// become due end now. This is how a simulation gets through long time-outs; the library itself never calls it.
void AdvanceMonotonicClock(std::int64_t microseconds);

/// Hears of AdvanceMonotonicClock for as long as it lives. The function runs on the advancing thread and must not
/// wait for another thread.
class ClockJumpListener {
public:
    explicit ClockJumpListener(std::function<void()> onJump);
    ~ClockJumpListener();
    ClockJumpListener(const ClockJumpListener&) = delete;
    ClockJumpListener& operator=(const ClockJumpListener&) = delete;

private:
    friend void AdvanceMonotonicClock(std::int64_t microseconds);

    std::function<void()> m_onJump;
    ClockJumpListener* m_pPrev = nullptr;
    ClockJumpListener* m_pNext = nullptr;
};

/// Wall-clock time since 1970-01-01 00:00 UTC.
struct MsTimeVal {
    std::int64_t seconds = 0;
    std::int32_t microseconds = 0;
};

/// Returns 0, or -1 for a null record.
int MsGetTimeOfDay(MsTimeVal* now);
std::int64_t GetTimeSec();
std::int64_t GetTimeMs();
std::int64_t GetTimeUs();
std::int64_t GetTimeNs();

/// a - b in microseconds.
std::int64_t TimeValDiffUs(const MsTimeVal& a, const MsTimeVal& b);

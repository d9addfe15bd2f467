// The timers of one Ground, so that they can follow a jump of the monotonic clock. Private to the runtime; belongs to
// the Ground's thread.
#pragma once

#include <unordered_set>

class Timer;
struct GroundMs;

class TimerSet {
public:
    void Add(Timer* timer) { m_timers.insert(timer); }
    void Remove(Timer* timer) { m_timers.erase(timer); }

    /// Schedules every running timer anew; those that are overdue fire at once, earliest first.
    void Reschedule();

private:
    std::unordered_set<Timer*> m_timers;
};

TimerSet& GroundMsTimers(GroundMs* ground);

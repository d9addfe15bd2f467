// A condition variable whose timed waits follow MonotonicMs. Any thread.
#pragma once

#include "platform/Clock.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

class Condition {
public:
    static constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

    /// Wakes every waiter. Change the awaited state under the waiters' lock first.
    void NotifyAll();

    /// Waits, with the lock released, until done() holds or MonotonicMs reaches the deadline. Returns done().
    template <class Lock, class Done>
    bool WaitUntil(Lock& lock, std::int64_t deadlineMs, Done done)
    {
        while (!done()) {
            if (MonotonicMs() >= deadlineMs)
                return false;
            {
                // Taken before the caller's lock is let go, so no notification falls in between.
                std::unique_lock<std::mutex> gate(m_gate);
                lock.unlock();
                Block(gate, deadlineMs);
            }
            lock.lock();
        }
        return true;
    }

    template <class Lock, class Done>
    bool WaitFor(Lock& lock, std::chrono::milliseconds timeout, Done done)
    {
        return WaitUntil(lock, MonotonicMs() + timeout.count(), done);
    }

    template <class Lock, class Done>
    void Wait(Lock& lock, Done done)
    {
        WaitUntil(lock, kNoDeadline, done);
    }

private:
    void Block(std::unique_lock<std::mutex>& gate, std::int64_t deadlineMs);

    std::mutex m_gate;
    std::condition_variable m_changed;
    ClockJumpListener m_jumpListener{[this] { NotifyAll(); }};
};

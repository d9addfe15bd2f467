/*
 * Polls conditions in real time and moves the library's clock by hand, which lets long timeouts
 * pass quickly.
 */
#include "support/Time.h"

#include "platform/Clock.h"

#include <thread>

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void SkipTime(std::chrono::milliseconds amount)
{
    AdvanceMonotonicClock(std::chrono::microseconds(amount).count());
}

bool SkipUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit, std::chrono::milliseconds step)
{
    // The limit is rounded up to whole steps: 250ms in steps of 100ms skips at 0, 100 and 200,
    // 300ms in all.
    for (auto skipped = 0ms; skipped < limit; skipped += step) {
        if (WaitFor(condition, 2ms))
            return true;
        SkipTime(step);
    }
    // What the last step set off may still be on its way.
    return WaitFor(condition, 500ms);
}

#include "runtime/LoopEvents.h"
#include "support/Inbox.h"

#include <gtest/gtest.h>

#include <algorithm>

// The reliable transport paces its packets in fractions of a millisecond. A loop that rounded its waits up to whole
// milliseconds would never wake sooner than one millisecond after it went to sleep.
TEST(Timer, AShortDelayTakesAFractionOfAMillisecond)
{
    constexpr int kSamples = 21;
    const GroundMsPtr ground(GroundMsInit("Test"));
    Inbox<std::chrono::microseconds> taken;
    std::optional<Timer> timer;
    auto started = std::chrono::steady_clock::now();
    GroundMsRun(ground.get(), [&] {
        timer.emplace(ground.get(), [&] {
            const auto now = std::chrono::steady_clock::now();
            taken.Push(std::chrono::duration_cast<std::chrono::microseconds>(now - started));
            started = now;
            if (taken.Size() < kSamples)
                timer->Start(250us);
        });
        started = std::chrono::steady_clock::now();
        timer->Start(250us);
    });
    ASSERT_TRUE(WaitFor([&] { return taken.Size() == kSamples; }));
    GroundMsRun(ground.get(), [&] { timer.reset(); });

    std::vector<std::chrono::microseconds> sorted = taken.Items();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_GE(sorted.front().count(), 250);
    EXPECT_LT(sorted[kSamples / 2].count(), 1000);
}

#include "platform/Condition.h"
#include "support/Time.h"

#include <gtest/gtest.h>

#include <future>

TEST(Condition, AWaitEndsOnItsStateOrOnTheClock)
{
    std::mutex mutex;
    Condition condition;
    bool done = false;
    const std::int64_t start = MonotonicMs();
    const auto waitUntil = [&](std::chrono::hours deadline) {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.WaitUntil(lock, start + std::chrono::milliseconds(deadline).count(), [&] { return done; });
    };
    auto shorter = std::async(std::launch::async, waitUntil, 1h);
    auto longer = std::async(std::launch::async, waitUntil, 3h);

    SkipTime(2h);
    EXPECT_FALSE(shorter.get());
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    condition.NotifyAll();
    EXPECT_TRUE(longer.get());
}

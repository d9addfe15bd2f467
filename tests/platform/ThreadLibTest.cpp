#include "platform/ThreadLib.h"
#include "support/Time.h"

#include <gtest/gtest.h>

#include <future>

namespace {

/// Counts its rounds and ends itself after a given number of them; 0 runs until it is destroyed.
class Rounds : public ThreadLib::Thread {
public:
    explicit Rounds(int last = 0) : m_nLast(last) {}
    ~Rounds() override { DestroyThread(); }

    std::atomic<int> count{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};

protected:
    void RunOnce() override
    {
        overlapped = overlapped || inside.exchange(true);
        std::this_thread::yield();
        if (++count == m_nLast)
            SetExit();
        inside = false;
    }

private:
    const int m_nLast;
};

} // namespace

TEST(ThreadLib, AThreadThatEndedItselfStartsAgainOnlyAfterDestroyThread)
{
    Rounds rounds(3);
    ASSERT_TRUE(rounds.CreateThread());
    ASSERT_TRUE(WaitFor([&] { return !rounds.IsRunning(); }));
    EXPECT_EQ(rounds.count, 3);
    EXPECT_FALSE(rounds.CreateThread());
    rounds.DestroyThread();
    ASSERT_TRUE(rounds.CreateThread());
    ASSERT_TRUE(WaitFor([&] { return rounds.count > 10; }));
}

TEST(ThreadLib, NoRoundRunsOrStartsOnceDestroyThreadHasReturned)
{
    Rounds rounds;
    ASSERT_TRUE(rounds.CreateThread());
    ASSERT_TRUE(WaitFor([&] { return rounds.count > 100; }));
    auto first = std::async(std::launch::async, [&] { rounds.DestroyThread(); });
    rounds.DestroyThread();
    first.get();
    EXPECT_FALSE(rounds.inside);
    EXPECT_FALSE(rounds.IsRunning());
    EXPECT_FALSE(rounds.overlapped);
}

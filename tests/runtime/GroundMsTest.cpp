#include "runtime/LoopEvents.h"
#include "support/Inbox.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>

using testing::ElementsAre;

namespace {

void Double(GroundMsArg* arg, GroundMsReply* reply)
{
    reply->word[1] += static_cast<std::uint32_t>(arg->word[3] * 2);
}

void ExpectZeroedBlocks(GroundMsArg* arg, GroundMsReply* reply)
{
    ASSERT_TRUE(arg && reply);
    EXPECT_THAT(arg->word, testing::Each(0U));
    EXPECT_THAT(reply->word, testing::Each(0U));
}

} // namespace

TEST(GroundMs, ManyThreadsGetTheirOwnRepliesAndTheirPostsRunInOrder)
{
    constexpr std::uint32_t kThreads = 8;
    constexpr std::uint32_t kRounds = 300;
    GroundMsPtr ground(GroundMsInit("Test"));
    std::vector<std::uint32_t> posted(kThreads);
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint32_t i = 0; i < kRounds; ++i) {
                GroundMsPost(ground.get(), [&, t, i] { EXPECT_EQ(posted[t]++, i); });
                GroundMsArg arg{{0, 0, 0, t * kRounds + i}};
                GroundMsReply reply{{9, 9, 9, 9}};
                EXPECT_EQ(GroundMsCtrlNor(ground.get(), Double, &arg, &reply), 1);
                EXPECT_THAT(reply.word, ElementsAre(0, 2 * (t * kRounds + i), 0, 0));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ground.reset();
    EXPECT_THAT(posted, testing::Each(kRounds));
}

TEST(GroundMs, ACallFromTheLoopRunsInlineEveryCallGetsZeroedBlocksAndAThrowingOneFails)
{
    const GroundMsPtr ground(GroundMsInit("Test"));
    EXPECT_TRUE(GroundMsRun(ground.get(), [&] {
        GroundMsArg arg{{0, 0, 0, 21}};
        GroundMsReply reply{{9, 9, 9, 9}};
        EXPECT_EQ(GroundMsCtrlNor(ground.get(), Double, &arg, &reply), 0);
        EXPECT_THAT(reply.word, ElementsAre(0, 42, 0, 0));
        EXPECT_EQ(GroundMsCtrlNor(ground.get(), ExpectZeroedBlocks, nullptr, nullptr), 0);
    }));
    EXPECT_EQ(GroundMsCtrlNor(ground.get(), ExpectZeroedBlocks, nullptr, nullptr), 1);
    EXPECT_EQ(GroundMsCall(ground.get(), -1, []() -> int { throw std::runtime_error("no"); }), -1);
    EXPECT_EQ(GroundMsCall(ground.get(), -1, [] { return 5; }), 5);
}

TEST(GroundMs, APostDoesNotWaitForAnotherCallersRoundTrip)
{
    const GroundMsPtr ground(GroundMsInit("Test"));
    std::atomic<bool> inCall{false};
    std::atomic<bool> posted{false};
    auto caller = std::async(std::launch::async, [&] {
        return GroundMsCall(ground.get(), false, [&] {
            inCall = true;
            return WaitFor([&] { return posted.load(); });
        });
    });
    ASSERT_TRUE(WaitFor([&] { return inCall.load(); }));
    GroundMsPost(ground.get(), [] {});
    posted = true;
    EXPECT_TRUE(caller.get());
}

TEST(GroundMs, EverythingHandedToItRunsBetweenStartAndExit)
{
    using Steps = std::vector<std::string>;
    Steps steps;
    GroundMs* ground = GroundMsInit("Test", &steps, 7, [](GroundMs*, void* data, int value) {
        static_cast<Steps*>(data)->push_back("start " + std::to_string(value));
    });
    EXPECT_THAT(steps, ElementsAre("start 7"));
    GroundMsPost(ground, [&] {
        GroundMsDefer(ground, [&] { steps.emplace_back("deferred"); });
        steps.emplace_back("posted");
    });
    GroundMsDestroy(ground, [](void* data, int) { static_cast<Steps*>(data)->emplace_back("exit"); });
    EXPECT_THAT(steps, ElementsAre("start 7", "posted", "deferred", "exit"));
}

TEST(Timer, FollowsSkippedTimeInOrderAndMayDestroyItself)
{
    const GroundMsPtr ground(GroundMsInit("Test"));
    std::string fired;
    std::optional<Timer> periodic;
    std::optional<Timer> once;
    std::optional<Timer> stopped;
    GroundMsRun(ground.get(), [&] {
        periodic.emplace(ground.get(), [&] { fired += 'p'; }).StartPeriodic(200s);
        stopped.emplace(ground.get(), [&] { fired += 's'; }).Start(100s);
        stopped->Stop();
        const auto destroyItself = [&, mark = std::string(1, 'o')] {
            once.reset();
            fired += mark;
        };
        once.emplace(ground.get(), destroyItself).Start(150s);
    });
    const auto after = [&](std::chrono::seconds skipped) {
        SkipTime(skipped);
        return GroundMsCall(ground.get(), "", [&] { return fired; });
    };
    EXPECT_EQ(after(120s), "");
    EXPECT_EQ(after(90s), "op");
    EXPECT_EQ(after(150s), "op");
    EXPECT_EQ(after(41s), "opp");
    EXPECT_EQ(after(1000s), "oppp");
    GroundMsRun(ground.get(), [&] {
        periodic.reset();
        stopped.reset();
    });
}

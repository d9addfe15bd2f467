#include "sdk/tasks/PlaybackPacer.h"

#include <gtest/gtest.h>

#include <optional>

using namespace netaccess_p2pquorvasdk;

namespace {

constexpr std::int64_t kClock = 5000000;

DataParam Frame(std::uint64_t timeMs, int frameRate = 25, std::uint32_t flags = kFrameDelta)
{
    DataParam frame{};
    frame.nFlags = flags;
    frame.nTimeMs = timeMs;
    frame.nFrameRate = static_cast<std::uint16_t>(frameRate);
    return frame;
}

/// Playing from second 100, with one frame delivered just now.
PlaybackPacer Playing(std::uint64_t lastMs = 100000)
{
    PlaybackPacer pacer;
    pacer.StartAt(100);
    pacer.NoteDelivered(Frame(lastMs), kClock);
    return pacer;
}

TEST(PlaybackPacer, TheIntervalFollowsFrameRateAndSpeed)
{
    struct Case {
        std::optional<int> speed;
        int frameRate, interval;
    };
    for (const Case& c : {Case{{}, 25, 40}, Case{{}, 27, 40}, Case{{}, 30, 30}, Case{{}, 0, 40}, Case{0, 25, 37},
                          Case{1, 25, 17}, Case{-1, 25, 80}, Case{-5, 25, 37}, Case{-4, 10, 997}}) {
        PlaybackPacer pacer = Playing();
        if (c.speed)
            pacer.SetSpeed(*c.speed);
        EXPECT_EQ(pacer.DueTime(Frame(100040, c.frameRate)) - kClock, c.interval) << c.frameRate;
    }
}

TEST(PlaybackPacer, AudioAndFramesOutsideTheWindowAreNotHeldBack)
{
    EXPECT_EQ(Playing().DueTime(Frame(100040, 25, kFrameAudio)), PlaybackPacer::kNow);
    EXPECT_EQ(Playing(99999).DueTime(Frame(100040)), PlaybackPacer::kNow);
    EXPECT_EQ(Playing(110000).DueTime(Frame(110040)), kClock + 40);
    EXPECT_EQ(Playing(110001).DueTime(Frame(110040)), PlaybackPacer::kNow);
}

TEST(PlaybackPacer, AStepLetsFramesThroughUpToOneVideoFrame)
{
    PlaybackPacer pacer = Playing();
    const DataParam audio = Frame(100020, 25, kFrameAudio);
    pacer.SetPaused(true);
    EXPECT_EQ(pacer.DueTime(audio), PlaybackPacer::kNever);
    pacer.Step();
    for (const DataParam& frame : {audio, Frame(100040)}) {
        EXPECT_EQ(pacer.DueTime(frame), PlaybackPacer::kNow);
        pacer.NoteDelivered(frame, kClock);
    }
    EXPECT_EQ(pacer.DueTime(audio), PlaybackPacer::kNever);
}

TEST(PlaybackPacer, EveryFrameIsPacedAcrossWindowsAndAfterANewRequest)
{
    PlaybackPacer pacer = Playing();
    const auto play = [&](std::uint64_t fromMs, std::uint64_t toMs) {
        for (std::uint64_t time = fromMs; time < toMs; time += 40) {
            ASSERT_EQ(pacer.DueTime(Frame(time)), kClock + 40) << time;
            pacer.NoteDelivered(Frame(time), kClock);
            if (pacer.IsAtWindowEnd())
                pacer.AdvanceWindow();
        }
    };
    EXPECT_EQ(pacer.NextWindowSeconds(), 110u);
    play(100040, 123000);
    EXPECT_EQ(pacer.NextWindowSeconds(), 130u);
    pacer.ExpectNextWindow();
    play(130000, 145000);
    EXPECT_EQ(pacer.NextWindowSeconds(), 150u);
}

} // namespace

#include "sdk/tasks/PlaybackPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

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

/// A delivery thread whose every wait ends on the next tick of a coarse timer, as waits do on Windows, with a queue
/// that always holds the recording's next frame.
class Playout {
public:
    Playout(PlaybackPacer& pacer, int frameRate, std::int64_t tickUs)
        : m_pacer(pacer), m_frameRate(frameRate), m_tickUs(tickUs)
    {
    }

    /// Continues the recording from there.
    void Seek(std::uint64_t timeMs) { m_nextTs = timeMs; }

    void Wait(std::int64_t ms) { m_nowUs += ms * 1000; }
    std::int64_t Now() const { return m_nowUs / 1000; }

    /// Delivers for that long, and returns when each frame went out.
    std::vector<std::int64_t> Run(std::int64_t forMs)
    {
        std::vector<std::int64_t> sent;
        for (const std::int64_t endUs = m_nowUs + forMs * 1000; m_nowUs < endUs;) {
            const DataParam frame = Frame(m_nextTs, m_frameRate);
            const std::int64_t due = m_pacer.DueTime(frame);
            if (due == PlaybackPacer::kNever)
                return sent;
            if (Now() < due)
                m_nowUs = (due * 1000 + m_tickUs - 1) / m_tickUs * m_tickUs;
            m_pacer.NoteDelivered(frame, Now());
            if (m_pacer.IsAtWindowEnd())
                m_pacer.AdvanceWindow();
            sent.push_back(Now());
            m_nextTs += 1000 / m_frameRate;
        }
        return sent;
    }

private:
    PlaybackPacer& m_pacer;
    int m_frameRate;
    std::int64_t m_tickUs;
    std::int64_t m_nowUs = 7 * 1000 * 1000;
    std::uint64_t m_nextTs = 100000;
};

double Rate(const std::vector<std::int64_t>& sent)
{
    return sent.size() < 2 ? 0 : (sent.size() - 1) * 1000.0 / static_cast<double>(sent.back() - sent.front());
}

TEST(PlaybackPacer, TheIntervalFollowsFrameRateAndSpeed)
{
    struct Case {
        std::optional<int> speed;
        int frameRate, interval;
    };
    for (const Case& c : {Case{{}, 25, 40}, Case{{}, 27, 40}, Case{{}, 30, 34}, Case{{}, 0, 40}, Case{0, 25, 40},
                          Case{1, 25, 20}, Case{-1, 25, 84}, Case{-5, 25, 40}, Case{-4, 10, 1000}}) {
        PlaybackPacer pacer = Playing();
        if (c.speed)
            pacer.SetSpeed(*c.speed);
        EXPECT_EQ(pacer.DueTime(Frame(100040, c.frameRate)) - kClock, c.interval) << c.frameRate;
    }
}

// Every wait ends up to a tick late: 16 ms, or Windows' 15.625 ms. The rate is measured over 10 s of delivery after
// whatever happened before, so a pause or a seek must start the schedule again and not leave it behind or ahead.
TEST(PlaybackPacer, HoldsTheRateOverLateWakeUpsAfterPausesSeeksAndSpeedChanges)
{
    enum class Before { Nothing, Pause, Seek, SpeedUp, Stall };
    struct Case {
        int frameRate, speed;
        std::int64_t tickUs;
        Before before;
        double rate;
    };
    for (const Case& c : {Case{25, 0, 16000, Before::Nothing, 25}, Case{25, 1, 16000, Before::Nothing, 50},
                          Case{50, 0, 15625, Before::Nothing, 50}, Case{30, 0, 16000, Before::Nothing, 30},
                          Case{25, 0, 16000, Before::Pause, 25}, Case{25, 1, 16000, Before::Pause, 50},
                          Case{25, 0, 15625, Before::Seek, 25}, Case{25, 1, 16000, Before::Seek, 50},
                          Case{25, 0, 16000, Before::SpeedUp, 25}, Case{25, 0, 16000, Before::Stall, 25}}) {
        SCOPED_TRACE(testing::Message() << c.frameRate << " fps, speed " << c.speed << ", tick " << c.tickUs
                                        << " us, case " << static_cast<int>(c.before));
        PlaybackPacer pacer;
        pacer.StartAt(100);
        pacer.SetSpeed(c.before == Before::SpeedUp ? c.speed - 1 : c.speed);
        Playout playout(pacer, c.frameRate, c.tickUs);
        playout.Run(3000);
        switch (c.before) {
        case Before::Nothing:
            break;
        case Before::Pause:
            pacer.SetPaused(true);
            EXPECT_TRUE(playout.Run(1000).empty());
            playout.Wait(5000);
            pacer.SetPaused(false);
            break;
        case Before::Seek:
            pacer.StartAt(2000);
            playout.Seek(2000000);
            break;
        case Before::SpeedUp:
            pacer.SetSpeed(c.speed);
            break;
        case Before::Stall:
            playout.Wait(1000);
            break;
        }
        const std::int64_t resumed = playout.Now();
        const std::vector<std::int64_t> sent = playout.Run(10000);
        ASSERT_GT(sent.size(), 2u);
        EXPECT_NEAR(Rate(sent), c.rate, c.rate / 100);
        // No burst makes up for the time before.
        EXPECT_LE(std::count_if(sent.begin(), sent.end(), [&](std::int64_t at) { return at < resumed + 100; }),
                  c.rate / 10 + 1);
    }
}

TEST(PlaybackPacer, NoFrameGoesOutBeforeItsTime)
{
    PlaybackPacer pacer = Playing();
    pacer.NoteDelivered(Frame(100040), kClock + 40);
    // Delivered late, so the next is due sooner; never before its place on the schedule.
    pacer.NoteDelivered(Frame(100080), kClock + 95);
    EXPECT_EQ(pacer.DueTime(Frame(100120)), kClock + 120);
    pacer.NoteDelivered(Frame(100120), kClock + 120);
    // A new speed starts the schedule again one period after the last frame.
    pacer.SetSpeed(1);
    EXPECT_EQ(pacer.DueTime(Frame(100160)), kClock + 140);
    pacer.NoteDelivered(Frame(100160), kClock + 140);
    EXPECT_EQ(pacer.DueTime(Frame(100200)), kClock + 160);
    // So does a frame that went out a whole period after its time: the next does not follow at once.
    pacer.NoteDelivered(Frame(100200), kClock + 180);
    EXPECT_EQ(pacer.DueTime(Frame(100240)), kClock + 200);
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
    std::int64_t clock = kClock;
    const auto play = [&](std::uint64_t fromMs, std::uint64_t toMs) {
        for (std::uint64_t time = fromMs; time < toMs; time += 40) {
            ASSERT_EQ(pacer.DueTime(Frame(time)), clock + 40) << time;
            clock += 40;
            pacer.NoteDelivered(Frame(time), clock);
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

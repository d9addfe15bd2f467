#include "fixtures/HostFixture.h"

using namespace netaccess_p2pquorvasdk;
using namespace testing;

namespace {

/// Live callbacks run on "ClientCore", a download's on its own thread.
enum Kind { Live, Download };

class CallsFromCallbacks : public HostFixture {
protected:
    static int Start(Window& window, Kind kind)
    {
        auto range = RecordedRange(0, 30);
        return kind == Live ? window.StartVideo() : window.DownloadRecord(&window.play, &range);
    }

    static int Stop(Window& window, Kind kind) { return kind == Live ? window.P2PStopVideo() : window.DownloadStop(); }

    void AwaitNoStreams()
    {
        ASSERT_TRUE(WaitFor([&] { return recorder.OpenStreams().empty(); }));
    }

    peers::Device& recorder = cloud.AddDevice(peers::Recorder());
};

TEST_F(CallsFromCallbacks, AStreamStopsItselfAndItsFrameStaysReadable)
{
    for (const Kind kind : {Live, Download}) {
        Window& window = NewWindow(recorder);
        window.onFrame = [&window, kind](const auto&) { Stop(window, kind); };
        EXPECT_EQ(Start(window, kind), 0);
        EXPECT_EQ(window.NextFrame().bytes, recorder.Options().footage.Video(0, 0).payload);
        AwaitNoStreams();
        Stop(window, kind);
        EXPECT_EQ(window.frames.Size(), 0u);
    }
}

TEST_F(CallsFromCallbacks, AStopOnTheFirstStatusCodeSuppressesTheSecond)
{
    Window& window = NewWindow(recorder);
    window.onStatus = [&window](int) { window.P2PStopVideo(); };
    EXPECT_EQ(window.StartVideo(), 0);
    ASSERT_TRUE(recorder.Take(peers::kStopLive));
    Settle(recorder);
    EXPECT_THAT(window.statuses.Items(), ElementsAre(kStatusConnected));
    EXPECT_EQ(window.frames.Size(), 0u);
}

TEST_F(CallsFromCallbacks, AudioOpenedOnTheFirstStatusCodeDoesNotFailTheStart)
{
    Window& window = NewWindow(recorder);
    window.onStatus = [&window](int) { window.P2POpenAudio(); };
    EXPECT_EQ(window.StartVideo(), 0);
    EXPECT_TRUE(window.frames.TakeIf([](const HostFrame& frame) { return frame.record.nFlags == kFrameAudio; }));
    window.P2PStopVideo();
    AwaitNoStreams();
}

TEST_F(CallsFromCallbacks, TheWatchdogsThreadStopsItsOwnStream)
{
    Window& window = NewWindow(recorder);
    window.onStatus = [&window](int code) {
        if (code == kStatusStreamLost)
            window.P2PStopVideo();
    };
    ASSERT_EQ(window.StartVideo(), 0);
    recorder.AnswerWith(peers::kBuildSession, peers::kBuildSession + 1, peers::BuildAnswer(2));
    cloud.gateway.ReportReset(recorder.LoginId());
    Settle(cloud.AddDevice(peers::Camera()));
    SkipTime(16s);
    ASSERT_TRUE(window.TakeStatus(kStatusStreamLost));
    EXPECT_EQ(NewWindow(recorder).StartVideo(), -1) << "the channel is free, so the device is asked, and refuses";
}

TEST_F(CallsFromCallbacks, TwoCallbacksStopEachOthersStreams)
{
    for (const Kind second : {Live, Download}) {
        Window& a = NewWindow(recorder, 0);
        Window& b = NewWindow(recorder, 1);
        std::atomic<int> inside{0};
        const auto meetAndStop = [&inside](Window& other, Kind kind) {
            ++inside;
            EXPECT_TRUE(WaitFor([&] { return inside >= 2; }));
            Stop(other, kind);
        };
        a.onFrame = [&](const auto&) {
            meetAndStop(b, second);
            Stop(a, Download);
        };
        b.onFrame = [&](const auto&) { meetAndStop(a, Download); };
        ASSERT_EQ(Start(a, Download), 0);
        ASSERT_TRUE(WaitFor([&] { return inside == 1; }));
        ASSERT_EQ(Start(b, second), 0);
        AwaitNoStreams();
        a.NextFrame();
        b.NextFrame();
        Stop(a, Download);
        Stop(b, second);
        EXPECT_EQ(a.frames.Size(), 0u);
    }
}

TEST_F(CallsFromCallbacks, AStopFromOutsideWaitsForTheCallbackEvenWhenThatHasStoppedTheStream)
{
    for (const Kind kind : {Live, Download}) {
        for (const bool stopsItself : {false, true}) {
            Window& window = NewWindow(recorder);
            std::atomic<bool> entered{false}, released{false};
            window.onFrame = [&](const auto&) {
                if (stopsItself)
                    Stop(window, kind);
                entered = true;
                EXPECT_TRUE(WaitFor([&] { return released.load(); }));
            };
            auto start = InBackground([&] { return Start(window, kind); });
            ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
            auto stop = InBackground([&] { return Stop(window, kind); });
            EXPECT_FALSE(WaitFor([&] { return IsDone(stop); }, 50ms));
            released = true;
            stop.get();
            const std::size_t delivered = window.frames.Size();
            EXPECT_EQ(start.get(), 0);
            AwaitNoStreams();
            EXPECT_EQ(window.frames.Size(), delivered);
        }
    }
}

TEST_F(CallsFromCallbacks, AStopInsideACallbackWaitsForNothingAndTheStoppedStreamsCallbackUnderWayIsItsLast)
{
    Window& download = NewWindow(recorder, 0);
    Window& live = NewWindow(recorder, 1);
    std::atomic<bool> entered{false}, released{false}, stopped{false};
    download.onFrame = [&](const auto&) {
        entered = true;
        EXPECT_TRUE(WaitFor([&] { return released.load(); }));
    };
    live.onFrame = [&](const auto&) {
        if (!stopped.exchange(true))
            download.DownloadStop();
    };
    ASSERT_EQ(Start(download, Download), 0);
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    ASSERT_EQ(Start(live, Live), 0);
    // On "ClientCore", while the download's thread is inside its callback.
    live.NextFrame();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(download.frames.Items().empty());

    released = true;
    ASSERT_TRUE(WaitFor([&] { return download.frames.Size() == 1; })) << "the callback under way ends as usual";
    // A stop from outside waits for the stopped stream's thread, so nothing can follow.
    download.DownloadStop();
    EXPECT_EQ(download.frames.Size(), 1u);
    live.P2PStopVideo();
    AwaitNoStreams();
}

TEST_F(CallsFromCallbacks, OnClientCoreARequestGoesOutAtOnceOrFailsAtOnce)
{
    peers::Device& camera = cloud.AddDevice(peers::Camera());
    Window& first = NewWindow(recorder, 0);
    Window& known = NewWindow(recorder, 1);
    Window& unknown = NewWindow(camera);
    Inbox<int> results;
    first.onStatus = [&](int code) {
        if (code != kStatusConnected)
            return;
        results.Push(known.StartVideo());
        results.Push(unknown.StartVideo());
        results.Push(unknown.RestartDevice(&unknown.play));
        results.Push(VantriProAccess::Init());
        VantriProAccess::Uninit();
    };
    ASSERT_EQ(first.StartVideo(), 0);
    ASSERT_TRUE(first.TakeStatus(kStatusPlaying));
    EXPECT_THAT(results.Items(), ElementsAre(0, -1, -1, 0));
    EXPECT_TRUE(known.frames.TakeIf([](const HostFrame& frame) { return frame.record.nFlags == kFrameAudio; }));
    EXPECT_TRUE(WaitFor([&] { return camera.Sessions() == 1; }));
    Settle(camera);
    EXPECT_EQ(camera.Count(peers::kPlayLive) + camera.Count(peers::kSetParam), 0u);
}

TEST_F(CallsFromCallbacks, UninitEndsAWaitInsideACallback)
{
    peers::Device& camera = cloud.AddDevice(peers::Camera());
    camera.Ignore(peers::kBuildSession);
    Window& window = NewWindow(recorder);
    Window& waiting = NewWindow(camera);
    window.onFrame = [&waiting](const auto&) { EXPECT_EQ(waiting.StartVideo(), -1); };
    ASSERT_EQ(Start(window, Download), 0);
    ASSERT_TRUE(camera.Take(peers::kBuildSession));
    auto uninit = InBackground([] { return VantriProAccess::Uninit(), 0; });
    EXPECT_TRUE(WaitFor([&] { return IsDone(uninit); }, 10s));
}

TEST_F(CallsFromCallbacks, ACallbackThatThrowsDoesNotEndItsStream)
{
    for (const Kind kind : {Live, Download}) {
        Window& window = NewWindow(recorder, kind);
        window.onFrame = [first = true](const auto&) mutable {
            if (std::exchange(first, false))
                throw std::runtime_error("from the host");
        };
        ASSERT_EQ(Start(window, kind), 0);
        window.NextFrame();
    }
}

} // namespace

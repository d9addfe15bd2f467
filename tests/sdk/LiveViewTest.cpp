#include "fixtures/HostFixture.h"
#include "platform/Clock.h"
#include "platform/P2pSessionMgr.h"
#include "signalling/DebugLog.h"

using namespace netaccess_p2pquorvasdk;
using namespace testing;

namespace {

peers::DeviceOptions ManualRecorder()
{
    peers::DeviceOptions options = peers::Recorder();
    options.livePace = peers::LivePace::Manual;
    return options;
}

class LiveView : public HostFixture {
protected:
    /// A window whose stream is open at the device, with its first two status codes taken.
    Window& Playing(int channel = 0)
    {
        Window& window = NewWindow(recorder, channel);
        EXPECT_EQ(window.StartVideo(), 0);
        EXPECT_TRUE(recorder.opened.Take());
        EXPECT_EQ(window.NextStatus(), 1);
        EXPECT_EQ(window.NextStatus(), 9);
        Settle(recorder);
        return window;
    }

    peers::Device& recorder = cloud.AddDevice(ManualRecorder());
};

TEST_F(LiveView, AFirstStartPlaysAndAStopEndsItAtTheDevice)
{
    Window& window = Playing(2);
    EXPECT_EQ(recorder.Count(peers::kPlayAudio), 1u);
    EXPECT_EQ(NewWindow(recorder, 2).StartVideo(), 0) << "the channel already plays";
    recorder.SendFrames(2);
    EXPECT_EQ(window.NextFrame().bytes, recorder.Options().footage.Video(2, 0).payload);

    EXPECT_EQ(window.P2PStopVideo(), 0);
    EXPECT_TRUE(recorder.Take(peers::kStopAudio));
    EXPECT_TRUE(recorder.Take(peers::kStopLive));
    EXPECT_TRUE(WaitFor([&] { return recorder.OpenStreams().empty(); }));
    EXPECT_EQ(recorder.Count(peers::kPlayLive), 1u);
    EXPECT_THAT(window.statuses.Items(), IsEmpty());
}

TEST_F(LiveView, FramesBecomeHostRecords)
{
    struct Case {
        std::uint32_t type;
        std::uint8_t codec;
        std::uint32_t flags;
        int payloadType, audioCodec;
    };
    Window& window = Playing(3);
    for (const Case& c :
         {Case{1, 1, 0x04, 96, 2}, Case{2, 2, 0x08, 150, 2}, Case{3, 7, 0x08, 96, 2}, Case{4, 8, 0x08, 150, 2},
          Case{5, 19, 0x01, 96, 19}, Case{6, 0, 0, 96, 2}, Case{7, 3, 0x10, 96, 2}, Case{9, 0, 0, 96, 2}}) {
        SCOPED_TRACE(c.type);
        recorder.SendOnMedia(3, peers::Frame{c.type, 0, 1700000000987, 30, c.codec, "abc"}.Bytes());
        const HostFrame frame = window.NextFrame();
        EXPECT_EQ(frame.record.nFlags, c.flags);
        EXPECT_EQ(frame.record.nPayloadType, c.payloadType);
        EXPECT_EQ(frame.record.nAudioCodec, c.audioCodec);
        EXPECT_EQ(frame.record.nChannel, 3);
        EXPECT_EQ(frame.record.nFrameRate, 30);
        EXPECT_EQ(frame.record.nTimeSec, 1700000000u);
        EXPECT_EQ(frame.record.nTimeMs, 1700000000987u);
        EXPECT_EQ(frame.bytes, "abc");
    }
}

TEST_F(LiveView, AnObjectReachesOnlyItsOwnStreamAndOnlyWithTheRightKindOfCall)
{
    Window& window = Playing(0);
    Playing(1);
    EXPECT_THAT(window.statuses.Items(), IsEmpty()) << "the other channel's progress";

    Window& stranger = NewWindow(recorder, 0);
    ASSERT_EQ(stranger.StartVideo(), 0);
    EXPECT_EQ(stranger.P2PStopVideo(), 0);
    EXPECT_EQ(stranger.GetSessionStatus(&stranger.play), 0);
    auto range = RecordedRange(0, 10);
    EXPECT_EQ(stranger.PlaybackRecord(&stranger.play, &range), -1);
    EXPECT_EQ(window.OneByOne(0), 0);
    EXPECT_EQ(window.PlaybackSpeed(1), 0);
    EXPECT_EQ(window.PlaybackPause(1), -1);
    EXPECT_EQ(window.PlaybackSeek(0), -1);
    EXPECT_EQ(window.PlaybackStop(), 0);
    Settle(recorder);
    EXPECT_EQ(recorder.Count(peers::kStopLive) + recorder.Count(peers::kStopRecord), 0u);

    VantriProAccess copy;
    copy = window;
    copy.P2POpenAudio();
    copy.P2PStopVideo();
    EXPECT_TRUE(recorder.Take(peers::kStopLive));
}

TEST_F(LiveView, AudioIsSwitchedOnlyWhenTheObjectsFlagChanges)
{
    recorder.Refuse(peers::kPlayAudio, 4); // so that the core passes every request on
    Window& window = Playing();
    window.P2POpenAudio();
    window.P2POpenAudio();
    Settle(recorder);
    EXPECT_EQ(recorder.Count(peers::kPlayAudio), 2u);

    recorder.On(peers::kPlayAudio, nullptr);
    for (const auto close : {&Window::P2PCloseAudio, &Window::P2PCloseAudio, &Window::CloseAudio}) {
        EXPECT_EQ(window.OpenAudio(), 0);
        Settle(recorder);
        EXPECT_EQ((window.*close)(), 0);
    }
    Settle(recorder);
    EXPECT_EQ(recorder.Count(peers::kStopAudio), 2u);
}

TEST_F(LiveView, AudioIsAskedForFifteenTimesASecondApartWhileTheStreamWaitsForItsStart)
{
    recorder.Ignore(peers::kPlayLive);
    recorder.AnswerWith(peers::kPlayAudio, peers::kPlayAudio + 1, "");
    Window& window = NewWindow(recorder);
    window.play.pfnStatus = nullptr; // no watchdog
    ASSERT_EQ(window.StartVideo(), 0);
    Settle(recorder); // The audio is open, so the core refuses to open it again.

    SetDebugLogSwitch(1);
    internal::CaptureStdout();
    const std::int64_t began = MonotonicMs();
    auto open = InBackground([&] { return window.OpenAudio(); });
    const bool ended = SkipUntil([&] { return IsDone(open); }, 20s);
    const std::int64_t took = MonotonicMs() - began;
    const std::string log = internal::GetCapturedStdout();
    SetDebugLogSwitch(0);

    ASSERT_TRUE(ended);
    EXPECT_EQ(TimesTakenUp(log, "cmd_play_live_audio"), 15u);
    EXPECT_THAT(took, AllOf(Ge(14000), Lt(16000)));
}

TEST_F(LiveView, LateAnswersForAStoppedStreamDoNotCountForTheNext)
{
    recorder.Ignore(peers::kPlayAudio);
    recorder.Ignore(peers::kOpenTalk);
    Window& last = Playing();
    last.StartTalk(nullptr);
    last.P2PStopVideo();

    Window& window = Playing();
    recorder.Answer(recorder.Take(peers::kPlayAudio).value(), peers::kPlayAudio + 1);
    recorder.Answer(recorder.Take(peers::kOpenTalk).value(), peers::kGenericAnswer, peers::GenericAnswer(0));
    Settle(recorder);
    window.OpenAudio();
    window.StartTalk(nullptr);
    Settle(recorder);
    EXPECT_EQ(recorder.Count(peers::kPlayAudio), 3u);
    EXPECT_EQ(recorder.Count(peers::kOpenTalk), 2u);
}

TEST_F(LiveView, ARefusedStreamFailsTheStartAndLeavesTheChannelFree)
{
    recorder.AnswerWith(peers::kPlayLive, peers::kPlayLive + 1, peers::LiveAnswer({{0, -2002}}));
    Window& window = NewWindow(recorder);
    // On a stalled machine the refusal can come too late to count.
    EXPECT_TRUE(WaitFor([&] { return window.StartVideo() == -1 || window.P2PStopVideo() != 0; }));
    recorder.On(peers::kPlayLive, nullptr);
    Playing();
}

TEST_F(LiveView, SteeringSendsOnlyKnownMovements)
{
    Window& window = Playing(1);
    for (__tagNewP2pPtzParam ptz : {__tagNewP2pPtzParam{3, 13}, {1, 11}, {2, 13}})
        EXPECT_EQ(window.P2PCtrlPTZ(&ptz), 0);
    const peers::Record sent = recorder.Take(peers::kPtz).value().record;
    EXPECT_EQ(sent.IntAt(1), 1);
    EXPECT_EQ(sent.IntAt(2), 2);
}

TEST_F(LiveView, TalkAudioIsGatheredIntoPiecesAndARestDoesNotOutliveTheTalk)
{
    Window& window = Playing();
    for (const std::uint64_t talk : {1, 2}) {
        ASSERT_EQ(window.StartTalk(nullptr), 0);
        Settle(recorder);
        std::string audio = peers::Pattern(talk, 20000);
        __tagNewP2PDataParam piece{};
        piece.nDataLen = talk == 1 ? 160 : 20000;
        for (piece.pData = audio.data(); piece.pData != audio.data() + audio.size(); piece.pData += piece.nDataLen)
            ASSERT_EQ(window.InputTalkData(&piece), 0);
        EXPECT_EQ(recorder.talk.Take().value().bytes, audio.substr(0, 8000));
        EXPECT_EQ(recorder.talk.Take().value().bytes, audio.substr(8000, 8000));
        EXPECT_EQ(window.StopTalk(), 0);
        EXPECT_TRUE(recorder.Take(peers::kCloseTalk));
    }
}

TEST_F(LiveView, TheWatchdogReopensASilentStreamIfItHasAStatusCallback)
{
    Window& unwatched = NewWindow(recorder, 1);
    unwatched.play.pfnStatus = nullptr;
    ASSERT_EQ(unwatched.StartVideo(), 0);
    ASSERT_TRUE(recorder.opened.Take());
    Window& window = Playing(0);

    SkipTime(8s);
    recorder.SendFrames(0);
    window.NextFrame();
    Settle(recorder);
    SkipTime(8s);
    Settle(recorder);
    EXPECT_EQ(recorder.Count(peers::kStopLive), 0u);

    SkipTime(8s);
    EXPECT_EQ(recorder.opened.Take().value().channel, 0);
    EXPECT_EQ(window.NextStatus(), kStatusConnected);
    EXPECT_EQ(recorder.Count(peers::kStopLive), 1u);
    EXPECT_EQ(recorder.Count(peers::kPlayLive), 3u);
}

TEST_F(LiveView, AnOpeningThatShowsNoVideoByTheNextRoundIsReportedLost)
{
    enum Cause { Unanswered, AcceptedAndSilent, RefusedLate };
    for (const Cause cause : {Unanswered, AcceptedAndSilent, RefusedLate}) {
        SCOPED_TRACE(cause);
        const int channel = cause;
        if (cause != AcceptedAndSilent)
            recorder.Ignore(peers::kPlayLive);
        const auto openedHere = [&] {
            return recorder.opened.TakeIf([&](const peers::OpenedStream& opened) { return opened.channel == channel; });
        };
        Window& window = NewWindow(recorder, channel);
        ASSERT_EQ(window.StartVideo(), 0);
        if (cause == AcceptedAndSilent) {
            ASSERT_TRUE(openedHere());
            EXPECT_EQ(window.NextStatus(), kStatusConnected);
            EXPECT_EQ(window.NextStatus(), kStatusPlaying);
        }
        if (cause == RefusedLate) {
            // This row's own request: the unanswered row's is still held too.
            const auto asksForThisChannel = [&](const peers::DeviceMessage& message) {
                const std::string& entries = message.record.TextAt(5);
                return message.number == peers::kPlayLive && entries.size() >= 2 &&
                       (static_cast<std::uint8_t>(entries[0]) | static_cast<std::uint8_t>(entries[1]) << 8) == channel;
            };
            const peers::DeviceMessage play = recorder.messages.TakeIf(asksForThisChannel).value();
            recorder.Answer(play, peers::kPlayLive + 1, peers::LiveAnswer({{channel, -2001}}));
        }
        Settle(recorder);
        SkipTime(14s);
        Settle(recorder);
        EXPECT_THAT(window.statuses.Items(), IsEmpty());

        // The device mends its ways before the watchdog opens the stream again.
        recorder.On(peers::kPlayLive, nullptr);
        const std::size_t audioAsked = recorder.Count(peers::kPlayAudio);
        SkipTime(2s);
        EXPECT_EQ(window.NextStatus(), kStatusStreamLost);
        EXPECT_EQ(window.NextStatus(), kStatusConnected);
        EXPECT_EQ(window.NextStatus(), kStatusPlaying);
        ASSERT_TRUE(openedHere());
        ASSERT_TRUE(WaitFor([&] { return recorder.Count(peers::kPlayAudio) > audioAsked; })) << "the reopening's end";
        recorder.SendFrames(channel);
        window.NextFrame();

        // An opening that has brought a frame is not lost, and is opened again once it falls silent. The clock moves in
        // steps, so that the watchdog looks 15 s after the frame, and the media link's own time-out, 5 s later, cannot
        // fall due in the same jump however long the test has taken since the frame.
        ASSERT_TRUE(SkipUntil([&] { return window.statuses.Size() > 0; }, 16s, 250ms));
        EXPECT_EQ(window.NextStatus(), kStatusConnected);
        EXPECT_EQ(window.NextStatus(), kStatusPlaying);
        window.P2PStopVideo();
        EXPECT_THAT(window.statuses.Items(), IsEmpty());
    }
}

TEST_F(LiveView, AChannelWhosePlayRequestIsUnansweredDoesNotCountAsReachable)
{
    recorder.Ignore(peers::kPlayLive);
    recorder.Ignore(peers::kStreamInfo);
    Window& window = NewWindow(recorder);
    window.play.pfnStatus = nullptr; // no watchdog
    ASSERT_EQ(window.StartVideo(), 0);
    auto status = InBackground([&] { return window.GetSessionStatus(&window.play); });
    ASSERT_TRUE(SkipUntil([&] { return IsDone(status); }, 60s, 250ms));
    EXPECT_EQ(status.get(), -1);

    const peers::DeviceMessage play = recorder.Take(peers::kPlayLive).value();
    recorder.Answer(play, peers::kPlayLive + 1, peers::LiveAnswer({{0, 0}}));
    ASSERT_TRUE(recorder.opened.Take());
    EXPECT_EQ(window.GetSessionStatus(&window.play), 0);
}

TEST_F(LiveView, AStreamIsReportedLostWhileTheCloudIsAwayAndComesBackWithIt)
{
    Window& window = Playing();
    cloud.gateway.Refuse();
    cloud.gateway.HangUp();
    ASSERT_TRUE(SkipUntil([&] { return window.statuses.Size() > 0; }, 60s, 500ms));
    EXPECT_EQ(window.NextStatus(), 10);

    cloud.gateway.Refuse(false);
    ASSERT_TRUE(SkipUntil([&] { return recorder.opened.Size() > 0; }, 300s, 250ms));
    EXPECT_TRUE(window.TakeStatus(kStatusPlaying));
}

TEST_F(LiveView, LogoutStopsTheStreamAndEndsTheSessionThatTheRegistryNames)
{
    for (const bool named : {false, true}) {
        P2pSessionMgr::GetInstance()->SetDelSessDevID(named ? recorder.Id() : "");
        Window& window = Playing();
        EXPECT_EQ(window.P2PLogoutUserPlatform(&window.play), 0);
        EXPECT_TRUE(recorder.Take(peers::kStopLive));
        Settle(recorder);
        EXPECT_EQ(recorder.Count(peers::kDestroySession), named ? 1u : 0u);
        EXPECT_EQ(recorder.Count(peers::kBuildSession), named ? 2u : 1u);
    }
    P2pSessionMgr::GetInstance()->SetDelSessDevID("");
}

TEST_F(LiveView, IntercomCarriesAudioBothWays)
{
    Window& window = NewWindow(recorder);
    std::string audio = peers::Pattern(1, 1601);
    __tagNewP2PDataParam input{};
    input.pData = audio.data();
    input.nDataLen = 1601;
    ASSERT_EQ(window.StartIntercom(&window.play, nullptr), 0);
    EXPECT_EQ(window.NextStatus(), 20);
    ASSERT_TRUE(recorder.opened.Take());

    Window& second = NewWindow(recorder);
    EXPECT_EQ(second.StartIntercom(&second.play, nullptr), -1);
    recorder.SendOnMedia(255, peers::Frame{1, 0, 5432, 8, 2, "voice"}.Bytes());
    const HostFrame heard = window.intercomFrames.Take().value();
    EXPECT_EQ(heard.bytes, "voice");
    EXPECT_THAT((std::vector<std::uint64_t>{heard.record.nFlags, heard.record.nChannel, heard.record.nPayloadType,
                                            heard.record.nAudioCodec, heard.record.nTimeSec, heard.record.nTimeMs}),
                ElementsAre(1, 255, 96, 2, 5, 5432));

    EXPECT_EQ(window.InputIntercomData(&input), 0);
    EXPECT_EQ(recorder.talk.Take().value().bytes, audio.substr(0, 800));
    EXPECT_EQ(recorder.talk.Take().value().bytes, audio.substr(800, 800));

    EXPECT_EQ(window.StopIntercom(), 0);
    EXPECT_TRUE(recorder.Take(peers::kCloseRecorderTalk));
    EXPECT_EQ(window.StopIntercom(), -1);
    EXPECT_EQ(window.InputIntercomData(&input), -1);
}

TEST_F(LiveView, AnIntercomThatTheRecorderEndsIsReportedAndMayStartAgainAtOnce)
{
    Window& window = NewWindow(recorder);
    std::string stale = peers::Pattern(2, 400);
    std::string fresh = peers::Pattern(3, 400);
    __tagNewP2PDataParam input{};
    input.nDataLen = 400;
    ASSERT_EQ(window.StartIntercom(&window.play, nullptr), 0);
    EXPECT_EQ(window.NextStatus(), kStatusIntercomAccepted);
    ASSERT_TRUE(recorder.opened.Take());

    recorder.HangUpMedia(255);
    EXPECT_EQ(window.NextStatus(), kStatusIntercomFailed);
    // What the host says after the end goes nowhere, and the session has nothing left to stop.
    input.pData = stale.data();
    EXPECT_EQ(window.InputIntercomData(&input), -1);
    EXPECT_EQ(window.StopIntercom(), -1);

    ASSERT_EQ(window.StartIntercom(&window.play, nullptr), 0);
    EXPECT_EQ(window.NextStatus(), kStatusIntercomAccepted);
    ASSERT_TRUE(recorder.opened.Take());
    input.pData = fresh.data();
    EXPECT_EQ(window.InputIntercomData(&input), 0);
    EXPECT_EQ(recorder.talk.Take().value().bytes, fresh.substr(0, 200)) << "nothing of the ended talk is left";
    EXPECT_EQ(window.StopIntercom(), 0);
    EXPECT_TRUE(recorder.Take(peers::kCloseRecorderTalk));
    EXPECT_THAT(window.statuses.Items(), IsEmpty());
}

TEST_F(LiveView, AnIntercomThatEndsWithItsSessionIsReportedOnceAndMayStartAgain)
{
    const std::pair<const char*, std::function<void()>> losses[] = {
        {"device reset", [&] { cloud.gateway.ReportReset(recorder.LoginId()); }},
        {"gateway hang-up", [&] { cloud.gateway.HangUp(); }},
    };
    const peers::Device& camera = cloud.AddDevice(peers::Camera());
    std::string stale = peers::Pattern(4, 400);
    std::string fresh = peers::Pattern(5, 400);
    __tagNewP2PDataParam input{};
    input.nDataLen = 400;
    for (const auto& [loss, lose] : losses) {
        for (const bool answered : {true, false}) {
            SCOPED_TRACE(std::string(loss) + (answered ? ", while talking" : ", while the start waits"));
            Window& window = NewWindow(recorder);
            if (!answered)
                recorder.Ignore(peers::kOpenRecorderTalk);
            ASSERT_EQ(window.StartIntercom(&window.play, nullptr), 0);
            ASSERT_TRUE(recorder.Take(peers::kOpenRecorderTalk));
            if (answered) {
                EXPECT_EQ(window.NextStatus(), kStatusIntercomAccepted);
                ASSERT_TRUE(recorder.opened.Take());
            } else {
                recorder.On(peers::kOpenRecorderTalk, nullptr);
            }

            lose();
            EXPECT_EQ(window.NextStatus(), answered ? kStatusIntercomFailed : kStatusIntercomTimeout);
            input.pData = stale.data();
            EXPECT_EQ(window.InputIntercomData(&input), -1);
            ASSERT_TRUE(SkipUntil([&] { return cloud.gateway.Clients() == 1; }, 30s, 250ms));

            ASSERT_EQ(window.StartIntercom(&window.play, nullptr), 0);
            ASSERT_TRUE(recorder.Take(peers::kOpenRecorderTalk));
            EXPECT_EQ(window.NextStatus(), kStatusIntercomAccepted);
            ASSERT_TRUE(recorder.opened.Take());
            input.pData = fresh.data();
            EXPECT_EQ(window.InputIntercomData(&input), 0);
            EXPECT_EQ(recorder.talk.Take().value().bytes, fresh.substr(0, 200)) << "nothing of the lost talk is left";
            EXPECT_EQ(recorder.talk.Take().value().bytes, fresh.substr(200));
            EXPECT_EQ(window.StopIntercom(), 0);
            EXPECT_TRUE(recorder.Take(peers::kCloseRecorderTalk));
            // Neither the lost start's time-out nor a later loss reaches a stopped intercom.
            SkipTime(31s);
            cloud.gateway.ReportReset(recorder.LoginId());
            Settle(camera);
            EXPECT_THAT(window.statuses.Items(), IsEmpty());
        }
    }
}

TEST_F(LiveView, IntercomRefusalsBecomeStatusCodesOfTheLatestStart)
{
    for (const auto& [result, status] : {std::pair{48, 21}, {4, 22}, {1, 23}}) {
        recorder.Refuse(peers::kOpenRecorderTalk, result);
        Window& window = NewWindow(recorder);
        ASSERT_EQ(window.StartIntercom(&window.play, nullptr), 0);
        EXPECT_EQ(window.NextStatus(), status);
        EXPECT_EQ(window.StopIntercom(), -1) << "the session has dropped a refused intercom";
    }
    recorder.Ignore(peers::kOpenRecorderTalk);
    Window& window = NewWindow(recorder);
    ASSERT_EQ(window.StartIntercom(&window.play, nullptr), 0);
    SkipTime(31s);
    EXPECT_EQ(window.NextStatus(), 24);
    // The session keeps a start that timed out for a later answer, so the stop of this ended intercom is sent.
    EXPECT_EQ(window.StopIntercom(), 0);
    EXPECT_EQ(window.StopIntercom(), -1) << "nothing is left to stop";
}

} // namespace

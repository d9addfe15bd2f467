// Device sessions from end to end: through the interface, the simulated cloud and a recorder with several channels.
#include "fixtures/CoreFixture.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

constexpr const char* kPlay = R"("channels":[1],"stream_type":[0])";
constexpr const char* kChannel = R"("channel_id":1)";
constexpr const char* kTalk =
    R"("channel_id":1,"samplerate":8000,"audioencodetype":1,"audiochannelnum":1,"audiobitwidth":16)";

class RecorderFixture : public CoreFixture {
protected:
    explicit RecorderFixture(bool onLocalNetwork = false) : recorder(AddCloudDevice(Options(onLocalNetwork))) {}

    static peers::DeviceOptions Options(bool onLocalNetwork)
    {
        peers::DeviceOptions options = peers::Recorder();
        options.discoverable = onLocalNetwork;
        options.livePace = peers::LivePace::Manual;
        options.footage.videoBytes = 70000;
        return options;
    }

    /// Sends the command and gives its event.
    CoreEvent Ask(std::string_view cmd, std::string_view members, std::string_view eventType)
    {
        EXPECT_EQ(Send(recorder, cmd, members), 0) << cmd;
        return handler.Take(eventType);
    }

    /// Plays channel 1 until the recorder has its media link.
    void Play()
    {
        ASSERT_EQ(Ask("cmd_play_live_video", kPlay, "live_playing_percent").Code(), 0);
        ASSERT_TRUE(recorder.opened.Take());
    }

    bool OpenStreamsBecome(std::size_t count)
    {
        return WaitFor([&] { return recorder.OpenStreams().size() == count; });
    }

    int Say(int channel, const std::string& audio)
    {
        return Sdk().PutMediaFrame(recorder.Id().c_str(), channel, audio.data(), static_cast<int>(audio.size()));
    }

    void ExpectHeard(int channel, const std::string& audio)
    {
        const peers::TalkFrame heard = recorder.talk.Take().value();
        EXPECT_EQ(heard.channel, channel);
        EXPECT_EQ(heard.bytes, audio);
    }

    peers::Device& recorder;
};

using RecorderTest = RecorderFixture;

/// The parameter tells whether the local search has found the recorder.
class RecorderMediaTest : public WithParamInterface<bool>, public RecorderFixture {
protected:
    RecorderMediaTest() : RecorderFixture(GetParam()) {}
};

} // namespace

TEST_P(RecorderMediaTest, LiveFramesOfSeveralChannelsArriveByteForByte)
{
    ASSERT_EQ(Send(recorder, "cmd_play_live_video", R"("channels":[0,3,9],"stream_type":[0,1,0])"), 0);
    for (const int channel : {0, 3}) {
        const CoreEvent event = handler.Take("live_playing_percent");
        EXPECT_EQ(event.Int("channel_id"), channel);
        EXPECT_EQ(event.Code(), 0);
        EXPECT_EQ(event.Int("connType"), GetParam() ? 1 : 6);
    }
    EXPECT_EQ(handler.Take("live_playing_percent").Code(), 415) << "there is no channel 9";
    ASSERT_TRUE(OpenStreamsBecome(2));
    for (const peers::OpenedStream& stream : recorder.OpenStreams())
        EXPECT_EQ(stream.streamId, stream.channel == 3 ? 1 : 0);

    const auto expectFrames = [&](int channel, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t n = first; n < first + count; ++n) {
            const auto frame = handler.frames.TakeIf([&](const CoreFrame& f) { return f.channel == channel; });
            ASSERT_TRUE(frame && frame->payload == recorder.Options().footage.Video(channel, n).payload) << n;
            EXPECT_EQ(frame->deviceId, recorder.Id());
        }
    };
    recorder.SendFrames(0, 30);
    recorder.SendFrames(3, 30);
    expectFrames(0, 0, 30);
    expectFrames(3, 0, 30);

    ASSERT_EQ(Send(recorder, "cmd_stop_live_video", R"("channels":[0])"), 0);
    EXPECT_TRUE(recorder.Take(peers::kStopLive));
    ASSERT_TRUE(OpenStreamsBecome(1));
    recorder.SendFrames(3);
    expectFrames(3, 30, 1);
    EXPECT_EQ(handler.Count("live_playing_percent"), 0u);
}

TEST_P(RecorderMediaTest, AudioAndTalkShareTheLiveStream)
{
    Play();
    ASSERT_EQ(Ask("cmd_play_live_audio", kChannel, "live_audio_status").Code(), 0);
    recorder.SendFrames(1);
    const auto audio = handler.frames.TakeIf([](const CoreFrame& f) { return f.frameType == peers::kAudioFrame; });
    EXPECT_EQ(audio.value().payload, recorder.Options().footage.Audio(1, 0).payload);
    EXPECT_EQ(Send(recorder, "cmd_stop_live_audio", kChannel), 0);
    EXPECT_TRUE(recorder.Take(peers::kStopAudio));

    ASSERT_EQ(Ask("cmd_start_voice_talk", kTalk, "voice_talk_status").Code(), 0);
    EXPECT_EQ(Say(1, "one"), 0);
    EXPECT_EQ(Say(1, "two"), 0);
    ExpectHeard(1, "one");
    ExpectHeard(1, "two");
    EXPECT_EQ(Send(recorder, "cmd_stop_voice_talk", kChannel), 0);
    EXPECT_TRUE(recorder.Take(peers::kCloseTalk));
    EXPECT_EQ(Say(1, "three"), -1);
}

TEST_P(RecorderMediaTest, RecorderTalkHasAStreamOfItsOwn)
{
    ASSERT_EQ(Ask("cmd_start_nvr_voice_talk", kTalk, "nvr_voice_talk_status").Code(), 0);
    EXPECT_EQ(recorder.opened.Take().value().kind, peers::StreamKind::RecorderTalk);
    ASSERT_TRUE(WaitFor([&] { return Say(peers::kRecorderChannel, "hello") == 0; }));
    ExpectHeard(peers::kRecorderChannel, "hello");

    EXPECT_EQ(Send(recorder, "cmd_stop_nvr_voice_talk"), 0);
    EXPECT_TRUE(recorder.Take(peers::kCloseRecorderTalk));
    EXPECT_TRUE(OpenStreamsBecome(0));
}

INSTANTIATE_TEST_SUITE_P(, RecorderMediaTest, Bool(),
                         [](const auto& test) { return test.param ? "LocalNetwork" : "Relay"; });

TEST_F(RecorderTest, SteersAndChangesSettings)
{
    EXPECT_EQ(Ask("cmd_get_stream_info", kChannel, "stream_info").Int("HD"), 1);
    Play();
    EXPECT_EQ(Ask("cmd_ptz_control", R"("channel_id":1,"ptz_cmd":3)", "ptz_status").Code(), 0);
    recorder.Refuse(peers::kPtz, 9);
    EXPECT_EQ(Ask("cmd_ptz_control", R"("channel_id":1,"ptz_cmd":3)", "ptz_status").Code(), 451);
    EXPECT_EQ(Ask("cmd_dev_update", R"("channel_id":0,"dev_update_url":"http://x.invalid/")", "dev_update").Code(), 0);

    EXPECT_EQ(Ask("cmd_set_param", R"("channel":2,"channel_name":"Yard")", "set_param").Code(), 0);
    EXPECT_THAT(Ask("cmd_get_param", R"("channel":2,"cmd_type":"channel_info")", "get_param").text, HasSubstr("Yard"));

    const std::string menu = R"("channel":2,"main_menu":"video","child_menu":"encode")";
    EXPECT_EQ(Ask("cmd_set_child_menu_param", menu + R"(,"gop":50)", "set_child_menu_param").Code(), 0);
    EXPECT_EQ(Ask("cmd_get_child_menu_param", menu, "get_child_menu_param").Int("gop"), 50);

    // More than a link carries.
    EXPECT_EQ(Send(recorder, "cmd_set_param", R"("channel":2,"a":")" + std::string(9000, 'a') + '"'), -1);
}

TEST_F(RecorderTest, EveryRequestTimesOutAfterThirtySecondsAndALateAnswerIsDropped)
{
    const struct {
        const char* cmd;
        const char* members;
        std::uint32_t request;
        const char* eventType;
        int code;
    } cases[] = {
        {"cmd_get_stream_info", R"("channel_id":0)", peers::kStreamInfo, "stream_info", 410},
        {"cmd_play_live_video", kPlay, peers::kPlayLive, "live_playing_percent", 416},
        {"cmd_play_live_audio", kChannel, peers::kPlayAudio, "live_audio_status", 418},
        {"cmd_start_voice_talk", kTalk, peers::kOpenTalk, "voice_talk_status", 420},
        {"cmd_start_nvr_voice_talk", kTalk, peers::kOpenRecorderTalk, "nvr_voice_talk_status", 420},
        {"cmd_ptz_control", R"("channel_id":1,"ptz_cmd":3)", peers::kPtz, "ptz_status", 449},
        {"cmd_get_param", R"("channel":0)", peers::kGetParam, "get_param", 442},
        {"cmd_set_param", R"("channel":0)", peers::kSetParam, "set_param", 445},
        {"cmd_dev_update", R"("channel_id":0,"dev_update_url":"u")", peers::kUpdate, "dev_update", 448},
        {"cmd_get_main_menu_bar", "", peers::kGetMainMenu, "get_main_menu_bar", 722},
    };
    for (const auto& c : cases) {
        recorder.Ignore(c.request);
        ASSERT_EQ(Send(recorder, c.cmd, c.members), 0) << c.cmd;
    }

    SkipTime(24s);
    Settle();
    EXPECT_THAT(handler.events.Items(), IsEmpty());
    SkipTime(6s);
    for (const auto& c : cases) {
        EXPECT_EQ(handler.Take(c.eventType).Code(), c.code) << c.cmd;
        recorder.Answer(recorder.Take(c.request).value(), peers::kGenericAnswer, peers::GenericAnswer(0));
    }

    // This push comes behind the late answers.
    recorder.Push(peers::kFileEnd, peers::FileEnd(2, /*download*/ true));
    EXPECT_TRUE(handler.Take("file_end").isDownload);
    EXPECT_THAT(handler.events.Items(), IsEmpty());
}

TEST_F(RecorderTest, StartStopStartBeforeTheAnswerOpensOnlyTheLaterStream)
{
    recorder.Ignore(peers::kPlayLive);
    ASSERT_EQ(Send(recorder, "cmd_play_live_video", kPlay), 0);
    ASSERT_EQ(Send(recorder, "cmd_stop_live_video", kPlay), 0);
    ASSERT_EQ(Send(recorder, "cmd_play_live_video", R"("channels":[1],"stream_type":[2])"), 0);
    recorder.Serve(recorder.Take(peers::kPlayLive).value());
    recorder.Serve(recorder.Take(peers::kPlayLive).value());

    EXPECT_EQ(recorder.opened.Take().value().streamId, 2);
    EXPECT_EQ(cloud.relay.binds.Size(), 1u);
    EXPECT_EQ(handler.Count("live_playing_percent"), 1u);
}

namespace {

/// How far a live stream over the relay has come.
enum class Stage { Asked, Binding, Joining, Talking };
enum class Ending { Stop, Delete, DeviceReset, GatewayLost, Shutdown, StopInHandler, DeleteInHandler, LoginInHandler };

class RecorderTeardownTest : public WithParamInterface<std::tuple<Stage, Ending>>, public RecorderFixture {
protected:
    void Reach(Stage stage)
    {
        if (stage == Stage::Talking) {
            Play();
            ASSERT_EQ(Ask("cmd_start_voice_talk", kTalk, "voice_talk_status").Code(), 0);
            ASSERT_EQ(Say(1, "hello"), 0);
            return;
        }

        const std::uint32_t unanswered = stage == Stage::Asked ? peers::kPlayLive : peers::kJoinRelay;
        recorder.Ignore(unanswered);
        cloud.relay.Silence(stage == Stage::Binding);
        ASSERT_EQ(Send(recorder, "cmd_play_live_video", kPlay), 0);
        ASSERT_TRUE(stage == Stage::Binding ? cloud.relay.rawMessages.Take().has_value()
                                            : recorder.Take(unanswered).has_value());
        if (stage != Stage::Asked)
            handler.Take("live_playing_percent");

        recorder.On(unanswered, nullptr);
        cloud.relay.Silence(false);
    }

    void End(Ending ending)
    {
        const auto stop = [this] { EXPECT_EQ(Send(recorder, "cmd_stop_live_video", kPlay), 0); };
        const auto remove = [this] { EXPECT_EQ(Sdk().DeleteCloudSession(recorder.Id().c_str()), 0); };
        switch (ending) {
        case Ending::Stop:
            return stop();
        case Ending::Delete:
            remove();
            EXPECT_TRUE(recorder.Take(peers::kDestroySession));
            return;
        case Ending::DeviceReset:
            cloud.gateway.ReportReset(recorder.LoginId());
            EXPECT_EQ(handler.Take("session_status").Code(), 405);
            return;
        case Ending::GatewayLost:
            cloud.gateway.HangUp();
            EXPECT_EQ(handler.Take("login").Code(), 152);
            SkipTime(6s);
            return AwaitLogin();
        case Ending::Shutdown:
            return DestroySdk();
        case Ending::StopInHandler:
            return InsideAnAnswer(stop);
        case Ending::DeleteInHandler:
            return InsideAnAnswer(remove);
        case Ending::LoginInHandler:
            InsideAnAnswer([this] { EXPECT_EQ(StartLogin(), 0); });
            return AwaitLogin();
        }
    }

    /// Runs the step in the handler, with the gateway link and the session's request further down the stack.
    void InsideAnAnswer(const std::function<void()>& step)
    {
        handler.OnEvent([step](const CoreEvent& event) {
            if (event.Type() == "get_param")
                step();
        });
        EXPECT_EQ(Ask("cmd_get_param", R"("channel":0)", "get_param").Code(), 0);
        handler.OnEvent(nullptr);
    }
};

std::string TeardownName(const TestParamInfo<std::tuple<Stage, Ending>>& test)
{
    constexpr const char* kStages[] = {"Asked", "Binding", "Joining", "Talking"};
    constexpr const char* kEndings[] = {"Stop",     "Delete",        "DeviceReset",     "GatewayLost",
                                        "Shutdown", "StopInHandler", "DeleteInHandler", "LoginInHandler"};
    const auto [stage, ending] = test.param;
    return std::string(kStages[static_cast<int>(stage)]) + "_" + kEndings[static_cast<int>(ending)];
}

} // namespace

TEST_P(RecorderTeardownTest, LeavesNothingBehindAndTheChannelPlaysAgain)
{
    const auto [stage, ending] = GetParam();
    const bool sessionStays = ending == Ending::Stop || ending == Ending::StopInHandler;
    Reach(stage);
    End(ending);
    EXPECT_TRUE(WaitFor([&] { return cloud.relay.OpenLinks() == 0; }));
    EXPECT_TRUE(OpenStreamsBecome(0));
    EXPECT_EQ(Say(1, "too late"), -1);

    // Past every time-out that was running. A play request outlives the stop of its channel, but its time-out does not
    // speak of the stopped stream.
    SkipTime(61s);
    Settle();
    EXPECT_THAT(handler.events.Items(), IsEmpty());

    if (!sessionStays)
        BuildSession(recorder);
    Play();
    recorder.SendFrames(1);
    EXPECT_TRUE(handler.frames.Take());
}

INSTANTIATE_TEST_SUITE_P(, RecorderTeardownTest,
                         Combine(Values(Stage::Asked, Stage::Binding, Stage::Joining, Stage::Talking),
                                 Values(Ending::Stop, Ending::Delete, Ending::DeviceReset, Ending::GatewayLost,
                                        Ending::Shutdown, Ending::StopInHandler, Ending::DeleteInHandler,
                                        Ending::LoginInHandler)),
                         TeardownName);

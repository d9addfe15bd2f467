#include "session/SessionFixture.h"

using namespace testing;

namespace {

constexpr const char* kChannel = R"("channel_id":2)";
constexpr const char* kTalk =
    R"("channel_id":2,"samplerate":8000,"audioencodetype":0,"audiochannelnum":1,"audiobitwidth":16)";

class AudioAndTalkTest : public SessionFixture {
protected:
    bool TakesTalkAudio() { return mediaBuffer.PutMediaFrame(kDeviceId, kTalkAudio, 2, "audio") == 0; }
};

} // namespace

TEST_F(AudioAndTalkTest, LiveAudioIsOnOnlyOnceTheDeviceAgrees)
{
    ExpectRefused("cmd_play_live_audio", {kChannel, ""});
    PlayLive(2);
    ExpectRefused("cmd_stop_live_audio", {kChannel, ""});
    ExpectOutcomes("cmd_play_live_audio", kChannel,
                   R"({"type":"live_audio_status","device_id":"DEV","channel_id":2,"code":#})",
                   {{kSilence, "", 418},
                    {0x2100, GenericResult(7), 701},
                    {0x2100, GenericResult(8), 702},
                    {0x2100, GenericResult(3), 703},
                    {0x2100, GenericResult(4), 417},
                    {0x2100, GenericResult(0), 417},
                    {0x2100, "", 417},
                    {0x2021, "", 417},
                    {0x2025, "not read", 0}});
    ExpectRefused("cmd_play_live_audio", {kChannel});

    roadIsUp = false;
    ExpectRefused("cmd_stop_live_audio", {kChannel});
    roadIsUp = true;
    EXPECT_THAT(Ask("cmd_stop_live_audio", kChannel), IsMessage(0x202C, "0A 10 02 0B"));
    EXPECT_THAT(Ask("cmd_play_live_audio", kChannel), IsMessage(0x2024, "0A 10 02 0B"));
    PlayLive(0);
    EXPECT_THAT(Ask("cmd_play_live_audio", R"("channel_id":0)"), IsMessage(0x2024, "0A 0B"));
}

TEST_F(AudioAndTalkTest, VoiceTalkHasAQueueFromTheAnswerToTheStop)
{
    ExpectRefused("cmd_start_voice_talk", {kTalk});
    PlayLive(2);
    ExpectRefused("cmd_start_voice_talk",
                  {R"("channel_id":2,"samplerate":8000,"audioencodetype":0,"audiochannelnum":1)",
                   R"("channel_id":2,"samplerate":"8000","audioencodetype":0,"audiochannelnum":1,"audiobitwidth":16)"});
    ExpectRefused("cmd_stop_voice_talk", {kChannel, ""});
    ExpectOutcomes("cmd_start_voice_talk", kTalk,
                   R"({"type":"voice_talk_status","device_id":"DEV","channel_id":2,"code":#})",
                   {{kSilence, "", 420},
                    {0x2100, GenericResult(3), 419},
                    {0x2100, "", 419},
                    {0x2100, Hex("0A 1C 0B"), 419},
                    {0x2031, GenericResult(0), 419}});
    EXPECT_FALSE(TakesTalkAudio());

    const SentMessage request = Ask("cmd_start_voice_talk", kTalk);
    EXPECT_THAT(request, IsMessage(0x2030, "0A 10 02 21 1F40 40 01 50 10 0B"));
    Answer(request, 0x2100, GenericResult(0));
    EXPECT_THAT(TakeEvents(), ElementsAre(EndsWith(R"("code":0})")));
    ExpectRefused("cmd_start_voice_talk", {kTalk});

    roadIsUp = false;
    ExpectRefused("cmd_stop_voice_talk", {kChannel});
    EXPECT_TRUE(TakesTalkAudio());
    roadIsUp = true;
    EXPECT_THAT(Ask("cmd_stop_voice_talk", kChannel), IsMessage(0x2034, "0A 10 02 0B"));
    EXPECT_FALSE(TakesTalkAudio());
    EXPECT_EQ(Run("cmd_start_voice_talk", kTalk), 0);
}

TEST_F(AudioAndTalkTest, ConsentComesTooLateForAStoppedStream)
{
    PlayLive(2);
    const SentMessage audio = Ask("cmd_play_live_audio", kChannel);
    const SentMessage talk = Ask("cmd_start_voice_talk", kTalk);
    Run("cmd_stop_live_video", R"("channels":[2])");
    Answer(audio, 0x2025);
    Answer(talk, 0x2100, GenericResult(0));
    EXPECT_THAT(TakeEvents(), ElementsAre(EndsWith(R"("code":417})"), EndsWith(R"("code":419})")));
    EXPECT_FALSE(TakesTalkAudio());
}

TEST_F(AudioAndTalkTest, OnlyARefusalRemovesTheRecorderTalkStream)
{
    const auto expect = [&](const Outcome& outcome, bool streamStays) {
        ExpectOutcomes("cmd_start_nvr_voice_talk", kTalk,
                       R"({"type":"nvr_voice_talk_status","device_id":"DEV","channel_id":255,"code":#})", {outcome});
        EXPECT_EQ(HasStream(Session::GetNvrTalkMission()), streamStays) << outcome.code;
    };
    ExpectRefused("cmd_start_nvr_voice_talk", {kChannel});
    ExpectRefused("cmd_stop_nvr_voice_talk", {""});
    expect({kSilence, "", 420}, true);
    expect({0x2100, "", 419}, true);
    expect({0x20A3, GenericResult(0), 419}, true);
    expect({0x2100, GenericResult(48), 412}, false);
    expect({0x2100, GenericResult(4), 413}, false);
    expect({0x2100, GenericResult(3), 419}, false);
    isIPV6 = true;
    expect({0x2100, GenericResult(0), 600}, false);
}

TEST_F(AudioAndTalkTest, TwoRecorderTalkStartsShareOneConnection)
{
    const SentMessage first = Ask("cmd_start_nvr_voice_talk", kTalk);
    const SentMessage second = Ask("cmd_start_nvr_voice_talk", kTalk);
    EXPECT_THAT(first, IsMessage(0x20A2, "0A 11 00FF 21 1F40 40 01 50 10 0B"));
    Answer(first, 0x2100, GenericResult(0));
    ASSERT_TRUE(WaitFor([&] { return TakesTalkAudio(); }));

    // A second connection could not be started now, and would be reported.
    isIPV6 = true;
    Answer(second, 0x2100, GenericResult(0));
    EXPECT_THAT(TakeEvents(), ElementsAre(EndsWith(R"("code":0})"), EndsWith(R"("code":0})")));
    ExpectRefused("cmd_start_nvr_voice_talk", {kTalk});

    EXPECT_THAT(Ask("cmd_stop_nvr_voice_talk"), IsMessage(0x20A4, "0A 11 00FF 0B"));
    EXPECT_FALSE(TakesTalkAudio());
    EXPECT_FALSE(HasStream(Session::GetNvrTalkMission()));
}

TEST_F(AudioAndTalkTest, StoppingRecorderTalkCancelsItsStartsWithoutAWord)
{
    Ask("cmd_start_nvr_voice_talk", kTalk);
    Ask("cmd_start_nvr_voice_talk", kTalk);
    EXPECT_EQ(Run("cmd_stop_nvr_voice_talk"), 0);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(sent.Size(), 0u);
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_FALSE(HasStream(Session::GetNvrTalkMission()));
}

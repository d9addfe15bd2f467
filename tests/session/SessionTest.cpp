// The build, the dispatcher, the life of a request, pushes and teardown.
#include "session/SessionFixture.h"

#include "session/Command.h"
#include "session/media/VantriProSubSession.h"

#include <set>

using namespace testing;

namespace {

using SessionTest = SessionFixture;

constexpr const char* kCredentials = R"("dev_username":"admin","dev_passwd":"pw","pwd_encrypt":1)";

std::string BuildResult(int result)
{
    return Hex("0A 10") + static_cast<char>(result) + Hex("26 00 3C 46 00 0B");
}

/// Keeps waiting until the generic answer comes, and reports each payload that it has seen.
class GatheringRequest : public DeviceRequest {
public:
    using DeviceRequest::DeviceRequest;

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        m_seen += answer.payload;
        return answer.Is(DeviceMsg::GenericAnswer) ? EndWith(m_seen, EventSlot::Download) : KeepWaiting();
    }

    std::string m_seen;
};

} // namespace

TEST_F(SessionTest, TheFirstCommandBuildsTheSessionAndIsNotRun)
{
    OpenCloud();
    const std::string members = std::string(kCredentials) + R"(,"channel":0)";
    const SentMessage build = Ask("cmd_set_param", members);
    EXPECT_THAT(build, IsMessage(0x2010, "0A 10 07 26 03 'vms' 36 03 'DEV' 46 05 'admin' 56 02 'pw' 66 08 '10.0.0.1'"
                                         "71 2328 80 02 90 04 B0 01 0B"));
    EXPECT_EQ(build.seq, 1);
    EXPECT_EQ(build.timeout, 30s);
    EXPECT_EQ(ToHex(tars::Encode(build.routing)),
              ToHex(Hex("0A 1C 2C 30 07 40 09 56 03 'DEV' 60 01 76 04 'gate' 80 08 90 01 0B")));
    ExpectRefused("cmd_set_param", {members});

    Answer(build, 0x2011, BuildResult(0));
    EXPECT_THAT(TakeEvents(), ElementsAre(R"({"type":"session_status","device_id":"DEV","code":0})"));
    EXPECT_THAT(sent.Items(), Each(Field(&SentMessage::command, Ne(0x204C))));
    const SentMessage set = Ask("cmd_set_param", members);
    EXPECT_EQ(set.command, 0x204C);
    EXPECT_GT(set.seq, build.seq);
}

TEST_F(SessionTest, TheBuildRequestFollowsTheRoadAndDefaultsItsCredentials)
{
    OpenLocal();
    const SentMessage local = Ask("anything", R"("dev_username":"u")");
    EXPECT_THAT(local, IsMessage(0x2010, "0A 1C 26 03 'vms' 36 03 'DEV' 46 01 'u' 56 00 66 00 7C 80 02 90 04 0B"));
    EXPECT_EQ(ToHex(tars::Encode(local.routing)), ToHex(Hex("0A 1C 2C 3C 4C 56 03 'DEV' 60 01 76 00 8C 9C 0B")));

    OpenCloud();
    transPort = 0x1234;
    EXPECT_THAT(Ask("anything", kCredentials).payload, HasSubstr(Hex("'10.0.0.1' 71 1234 80 02")));
}

TEST_F(SessionTest, AFailedBuildLeavesTheSessionReadyForAnother)
{
    OpenLocal();
    ExpectRefused("cmd_get_param", {"", R"("dev_username":1)", R"("dev_username":"u","dev_passwd":1)",
                                    R"("dev_username":"u","pwd_encrypt":-1)"});
    roadIsUp = false;
    ExpectRefused("cmd_get_param", {kCredentials});
    roadIsUp = true;

    ExpectOutcomes("cmd_get_param", kCredentials, R"({"type":"session_status","device_id":"DEV","code":#})",
                   {{kSilence, "", 401},
                    {0x2011, BuildResult(6), 402},
                    {0x2011, BuildResult(2), 403},
                    {0x2011, BuildResult(1), 404},
                    {0x2011, "", 404},
                    {0x2011, Hex("0A 1C 0B"), 404},
                    {0x2100, BuildResult(0), 404},
                    {0x2011, BuildResult(4), 0}});
    EXPECT_EQ(Ask("cmd_get_param", R"("channel":0)").command, 0x2050);
}

TEST_F(SessionTest, ANewerDevicePlaysLiveVideoWithoutABuild)
{
    const auto firstMessage = [&](const char* version, const char* name) {
        OpenCloud();
        OnLoop([&] { session->SetDevSdkVersion(version); });
        return Ask(name, R"("dev_username":"u","channels":[0],"stream_type":[0])").command;
    };
    EXPECT_EQ(firstMessage("1.0.3.0", "cmd_play_live_video"), 0x2020);
    EXPECT_EQ(firstMessage("1.0.3.0", "cmd_stop_live_video"), 0x2010);
    EXPECT_EQ(firstMessage("9.9.2.9", "cmd_play_live_video"), 0x2010);
    EXPECT_EQ(firstMessage("", "cmd_play_live_video"), 0x2010);
}

TEST_F(SessionTest, TextsThatNameNoOperationSendNothing)
{
    const std::string deep = R"({"cmd":"cmd_get_param","channel":0,"a":)" + std::string(100000, '[');
    for (const std::string& text :
         std::vector<std::string>{"", "{", "[]", "null", "{}", R"({"cmd":7})", R"({"cmd":"CMD_GET_PARAM","channel":0})",
                                  R"({"cmd":"cmd_continue_record_stream","channel_id":0})", deep})
        EXPECT_EQ(session->ParseCommand(text), -1) << text.substr(0, 60);
    EXPECT_EQ(sent.Size(), 0u);
}

TEST_F(SessionTest, NoLogLineShowsThePassword)
{
    const std::string secret = R"("dev_username":"u","dev_passwd":"hunter2","channel":0)";
    OpenLocal();
    SetDebugLogSwitch(1);
    internal::CaptureStdout();
    const SentMessage build = Ask("cmd_get_param", secret);
    Run("cmd_get_param", secret);
    Answer(build, 0x2011, BuildResult(0));
    session->ParseCommand("{" + secret);
    session->ParseCommand("{" + secret + "}");
    Run("cmd_get_param", R"("dev\u005Fpasswd":"hunter2")");
    Answer(Ask("cmd_get_param", secret), 0x2051, "{" + secret + "}");
    Answer(Ask("cmd_get_main_menu_bar", secret), 0x2091, "{" + secret);
    const std::string log = internal::GetCapturedStdout();
    SetDebugLogSwitch(0);

    EXPECT_THAT(log, AllOf(HasSubstr("is creating!"), HasSubstr("have no cmd!"), HasSubstr("json param:")));
    EXPECT_THAT(log, Not(HasSubstr("hunter2")));
}

TEST_F(SessionTest, ARequestTakesAnswersUntilItEndsTimesOutOrIsCancelled)
{
    constexpr MissionKey kMission = Session::GetRecordPlayMission(1);
    const auto ask = [&] {
        OnLoop([&] {
            session->Request(DeviceMsg::RecordSearch, "", std::make_unique<GatheringRequest>(*session, kMission), 25s);
        });
        return sent.Take().value();
    };
    const auto isBusy = [&](MissionKey mission) {
        return GroundMsCall(session->Ground(), false, [&] { return session->IsMissionBusy(mission); });
    };

    const SentMessage answered = ask();
    EXPECT_EQ(answered.timeout, 25s);
    EXPECT_TRUE(Answer(answered, 0x2039, "a"));
    EXPECT_TRUE(isBusy(kMission));
    EXPECT_FALSE(isBusy(Session::GetRecordDownMission(1)));
    EXPECT_TRUE(Answer(answered, 0x2100, "b"));
    EXPECT_FALSE(Answer(answered, 0x2100, "c"));

    // It ends with its time-out although it asks to keep waiting.
    TimeOut(ask());
    EXPECT_FALSE(isBusy(kMission));

    ask();
    ask();
    OnLoop([&] { session->CancelMission(kMission); });
    EXPECT_EQ(Pending(), 0u);
    EXPECT_THAT(downloadEvents.Items(), ElementsAre("ab"));
}

TEST(MissionKeys, NoTwoStreamsShareOne)
{
    EXPECT_EQ(Session::GetLiveMission(3), 10300);
    EXPECT_EQ(Session::GetRecordPlayMission(0), 30000);
    EXPECT_EQ(Session::GetRecordDownMission(1), 40100);
    EXPECT_EQ(Session::GetFaceLibMission(), 50000);
    EXPECT_EQ(Session::GetNvrTalkMission(), 60000);

    std::set<MissionKey> keys{0, Session::GetFaceLibMission(), Session::GetNvrTalkMission()};
    for (int channel = 0; channel <= kMaxChannel; ++channel) {
        keys.insert({Session::GetLiveMission(channel), Session::GetRecordPlayMission(channel),
                     Session::GetRecordDownMission(channel)});
    }
    EXPECT_EQ(keys.size(), 3u + 3u * (kMaxChannel + 1));
}

TEST_F(SessionTest, ATakenKeyKeepsItsFirstStream)
{
    OnLoop([&] {
        const SubSession* first = &session->AddStream(10100, VideoType::Live, 1);
        auto second = std::make_unique<VantriProSubSession>(10100, VideoType::Live, 1, 0, *session);
        const auto secondAlive = second->Watch();
        EXPECT_EQ(session->AddSubSession(10100, std::move(second)), -1);
        EXPECT_FALSE(secondAlive);
        EXPECT_EQ(session->GetSubSession(10100), first);
    });
}

TEST_F(SessionTest, TheFileEndPushGoesToTheSlotOfItsKind)
{
    Push(0x2046, Hex("0A 10 02 0B"));
    Push(0x2046, Hex("0A 10 03 20 01 0B"));
    Push(0x2046, Hex("0A 10 04 20 02 0B"));
    for (const char* unusable : {"", "0A 20 01 0B", "0A 10"})
        Push(0x2046, Hex(unusable));
    Push(0x2047, Hex("0A 10 02 0B"));

    EXPECT_THAT(TakeEvents(), ElementsAre(R"({"type":"file_end","device_id":"DEV","channel_id":2})",
                                          R"({"type":"file_end","device_id":"DEV","channel_id":4})"));
    EXPECT_THAT(downloadEvents.Items(), ElementsAre(R"({"type":"file_end","device_id":"DEV","channel_id":3})"));
}

TEST_F(SessionTest, OnlyABuiltSessionWhoseDeviceIsStillThereSaysFarewell)
{
    const auto farewells = [&] {
        session.reset(); // Off the loop.
        return sent.TakeIf([](const SentMessage& message) { return message.command == 0x2014; }, 0ms);
    };
    EXPECT_FALSE(farewells()) << "local";

    OpenCloud();
    EXPECT_FALSE(farewells()) << "not built";

    OpenCloud();
    Build();
    OnLoop([&] { session->SetDeviceLoginId(0); });
    EXPECT_FALSE(farewells()) << "reset by the device";

    OpenCloud();
    Build();
    EXPECT_THAT(farewells(), Optional(AllOf(IsMessage(0x2014, "0A 10 07 0B"), Field(&SentMessage::nReqNum, 0u))));
}

TEST_F(SessionTest, TheHandlerMayDeleteTheSessionFromAnyEvent)
{
    const char* members = R"("channel_id":0,"channel":0,"channels":[1,2],"stream_type":[0,0],"ptz_cmd":1,)"
                          R"("samplerate":1,"audioencodetype":1,"audiochannelnum":1,"audiobitwidth":1)";
    const std::vector<const char*> names = {"cmd_play_live_video",      "cmd_play_live_audio", "cmd_start_voice_talk",
                                            "cmd_start_nvr_voice_talk", "cmd_ptz_control",     "cmd_get_param",
                                            "cmd_get_main_menu_bar"};
    for (std::size_t first = 0; first < names.size(); ++first) {
        SCOPED_TRACE(names[first]);
        onEvent = nullptr;
        OpenLocal();
        Build();
        PlayLive(0);
        std::vector<SentMessage> requests;
        requests.reserve(names.size());
        for (const char* name : names)
            requests.push_back(Ask(name, members));

        onEvent = [&](const std::string&) { Close(); };
        EXPECT_TRUE(TimeOut(requests[first]));
        EXPECT_THAT(TakeEvents(), SizeIs(1));
        EXPECT_EQ(Pending(), 0u);
    }

    OpenLocal();
    Build();
    EXPECT_FALSE(session);
}

#include "core/DvClientSdkInterface.h"
#include "fixtures/HostFixture.h"
#include "sdk/startup/Identity.h"
#include "signalling/DebugLog.h"
#include "support/Process.h"

#include <algorithm>
#include <cstring>

using namespace netaccess_p2pquorvasdk;
using namespace testing;

namespace {

using LifeCycle = HostFixture;

/// The results of every method that takes a pointer which it reads. `play` is given to all, `whole` to those that take
/// a second one.
std::vector<int> CallWithPointers(VantriProAccess& a, __tagNewP2PPlayParam* play, bool whole)
{
    const auto orNull = [whole](auto& record) { return whole ? &record : nullptr; };
    __tagNewP2pPlayBackParam range{};
    __tagKvRecordParam list{};
    __tagNewP2pSearchRecordParam search{};
    __tagNewP2pSyncTimeParam time{};
    __tagNewP2pMotionDetenctionParam motion{};
    __tagNewP2pStorageParam storage{};
    __tagNewP2pSceneModeParam scene{};
    __tagNewP2pPtzParam ptz{};
    __tagNewP2PDataParam noData{};
    char name = '\0';
    std::vector<int> results = {a.P2PSearchRecord(play, orNull(search), nullptr, nullptr),
                                a.PlaybackRecord(play, orNull(range)),
                                a.PlaybackRecord(play, &range, orNull(list)),
                                a.DownloadRecord(play, orNull(range)),
                                a.SyncTime(play, orNull(time)),
                                a.SetMotionDetenction(play, orNull(motion)),
                                a.SetChannelName(play, orNull(name)),
                                a.SetStorageParam(play, orNull(storage)),
                                a.SetSceneModeParam(play, orNull(scene)),
                                a.P2PCtrlPTZ(play ? orNull(ptz) : nullptr),
                                a.InputTalkData(orNull(noData)),
                                a.InputIntercomData(orNull(noData))};
    if (whole) {
        results.insert(results.end(), {a.P2PLogoutUserPlatform(play), a.GetSessionStatus(play), a.P2PStartVideo(play),
                                       a.StartIntercom(play, nullptr), a.GetChannelName(play, nullptr, nullptr),
                                       a.GetDeviceInfo(play, nullptr, nullptr), a.SetChannelResolution(play, 0, 0),
                                       a.SetChannelFrameRate(play, 0, 0), a.SetChannelCodeType(play, 0, false),
                                       a.SetChannelH265(play, false, false), a.FormatDisk(play, 0, false),
                                       a.RestartDevice(play), a.ResetDevice(play)});
    }
    return results;
}

/// The methods that return 0 whether or not there is anything to act on.
std::vector<int> CallControls(VantriProAccess& a)
{
    return {a.P2PStopVideo(), a.P2POpenAudio(),     a.P2PCloseAudio(),  a.OpenAudio(),
            a.CloseAudio(),   a.StartTalk(nullptr), a.StopTalk(),       a.PlaybackStop(),
            a.DownloadStop(), a.OneByOne(0),        a.PlaybackSpeed(0), a.P2PSearchDevice(nullptr, nullptr)};
}

std::vector<int> CallHopeless(VantriProAccess& a, __tagNewP2PPlayParam* play)
{
    return {a.P2PLoginUserPlatform("", nullptr),
            a.P2PLoginDevice(play),
            a.P2PLogoutDevice(),
            a.P2PSearchRecord("", nullptr, nullptr, nullptr, nullptr),
            a.PlaybackPause(1),
            a.PlaybackSeek(0),
            a.StopIntercom()};
}

TEST_F(LifeCycle, MethodsFailWithoutInitAndForNullPointers)
{
    peers::Device& camera = cloud.AddDevice();
    Window window(camera.Options(), 0);
    for (int round = 0; round < 2; ++round) {
        EXPECT_THAT(CallWithPointers(window, &window.play, true), Each(-1));
        EXPECT_THAT(CallControls(window), Each(-1));
        EXPECT_THAT(CallHopeless(window, &window.play), Each(-1));
        Init();
        EXPECT_THAT(CallWithPointers(window, nullptr, true), Each(-1));
        EXPECT_THAT(CallWithPointers(window, &window.play, false), Each(-1));
        EXPECT_THAT(CallControls(window), Each(0));
        EXPECT_THAT(CallHopeless(window, &window.play), Each(-1));
        VantriProAccess::Uninit();
    }
    EXPECT_EQ(camera.Count(peers::kBuildSession), 0u);
}

TEST_F(LifeCycle, TextsThatFillTheirArraysAreReadToTheEndAndNoFurther)
{
    peers::DeviceOptions options = peers::Camera(std::string(32, 'd'));
    options.userName = std::string(128, 'u');
    options.password = std::string(128, 'p');
    Window& window = NewWindow(cloud.AddDevice(options));
    window.play.szDeviceId[31] = 'd';
    window.play.szUserName[127] = 'u';
    window.play.szPassword[127] = 'p';
    std::memset(window.play.reserved1, 'x', sizeof(window.play.reserved1));
    ASSERT_EQ(window.StartVideo(), 0);
    window.NextFrame();
}

TEST_F(LifeCycle, TheLoginCarriesTheLibrarysIdentityAndASecondInitLeavesItAlone)
{
    peers::Device& camera = cloud.AddDevice();
    Window& window = NewWindow(camera);
    ASSERT_EQ(window.StartVideo(), 0);
    std::string localIp;
    probeLocalIp(localIp);
    EXPECT_THAT(cloud.gateway.logins.Take().value(),
                FieldsAre(_, "oPRX740-" + localIp, 4, _, getOsProductName(), "oPRX740-Unknown"));

    EXPECT_EQ(VantriProAccess::Init(), 0);
    const std::size_t delivered = window.frames.Size();
    EXPECT_TRUE(WaitFor([&] { return window.frames.Size() > delivered + 4; }));
    EXPECT_EQ(cloud.region.Accepted(), 1u);
}

TEST_F(LifeCycle, AnInitThatFailedCanBeRepeated)
{
    peers::Device& camera = cloud.AddDevice();
    Window window(camera.Options(), 0);
    SetEnv("P2PQUORVA_REGION_HOST", "");
    EXPECT_EQ(VantriProAccess::Init(), -1);
    EXPECT_EQ(window.RestartDevice(&window.play), -1);
    SetEnv("P2PQUORVA_REGION_HOST", "127.0.0.1");
    EXPECT_EQ(VantriProAccess::Init(), 0);
    EXPECT_EQ(window.RestartDevice(&window.play), 0);
}

TEST_F(LifeCycle, UninitStopsEveryStreamAtTheDevice)
{
    peers::Device& recorder = cloud.AddDevice(peers::Recorder());
    Window& live = NewWindow(recorder, 0);
    Window& playback = NewWindow(recorder, 1);
    Window& intercom = NewWindow(recorder);
    auto range = RecordedRange(0, 30);
    ASSERT_EQ(live.StartVideo(), 0);
    ASSERT_EQ(playback.PlaybackRecord(&playback.play, &range), 0);
    ASSERT_EQ(intercom.StartIntercom(&intercom.play, nullptr), 0);
    ASSERT_TRUE(WaitFor([&] { return recorder.OpenStreams().size() == 3; }));
    VantriProAccess::Uninit();
    for (const auto message : {peers::kStopLive, peers::kStopRecord, peers::kCloseRecorderTalk})
        EXPECT_TRUE(recorder.Take(message)) << message;
}

TEST_F(LifeCycle, TheTraceShowsCommandsButNoPassword)
{
    peers::Device& recorder = cloud.AddDevice(peers::Recorder());
    // A device may well repeat the command in its answer.
    recorder.On(peers::kSetParam,
                [&](const auto& request) { recorder.Answer(request, peers::kSetParam + 1, request.payload); });
    SetEnv("P2PQUORVA_TRACE", "1");
    internal::CaptureStderr();
    Window& window = NewWindow(recorder);
    __tagNewP2pPtzParam ptz{kPtzStart, kPtzUp};
    __tagNewP2pSearchRecordParam search{};
    window.StartVideo();
    window.P2PCtrlPTZ(&ptz);
    CallControls(window);
    window.RestartDevice(&window.play);
    window.P2PSearchRecord(&window.play, &search, nullptr, nullptr);
    window.StartIntercom(&window.play, nullptr);
    Settle(recorder);
    VantriProAccess::Uninit();
    const std::string trace = internal::GetCapturedStderr();
    SetEnv("P2PQUORVA_TRACE", "0");

    EXPECT_THAT(trace, HasSubstr("netaccess_p2pquorvasdk::VantriProImplement::RestartDevice: ---------  RestartDevice "
                                 "ret:0 --------"));
    EXPECT_THAT(trace, HasSubstr(R"("type":"set_param")"));
    EXPECT_THAT(trace, Not(HasSubstr(recorder.Options().password)));
}

TEST_F(LifeCycle, NoLineShowsAPasswordWhateverTheTextAroundIt)
{
    // The name escaped, in a command, a device's answer and push, and local search answers.
    const std::string password = R"("dev\u005Fpasswd":"hunter2")";
    const std::string searchAnswers[] = {R"({"SerialNum":"TALKATIVE01","DevPort":9,)" + password + "}",
                                         R"({"SerialNum":"CUTOFF01",)" + password, "{" + password + "}"};
    peers::Device& recorder = cloud.AddDevice(peers::Recorder());
    recorder.AnswerWith(peers::kSetParam, peers::kSetParam + 1, "{" + password + ",");
    SetEnv("P2PQUORVA_TRACE", "1");
    SetDebugLogSwitch(1);
    internal::CaptureStdout();
    internal::CaptureStderr();
    Window& window = NewWindow(recorder);
    EXPECT_EQ(window.RestartDevice(&window.play), 0);
    recorder.Push(254, R"({"type":"alarm",)" + password + "}");
    DvClient::DvClientSdkInterface::CreateSdkImpl()->SendCommandByCloud(recorder.Id().c_str(),
                                                                        ("{" + password).c_str());
    for (const std::string& answer : searchAnswers)
        cloud.search.SetAnswer(answer, answer);
    const auto listed = [] {
        const auto devices = ListLocalDevices().value_or(std::vector<P2PLocalDevice>{});
        return std::any_of(devices.begin(), devices.end(), [](const P2PLocalDevice& found) {
            return std::strcmp(found.szSerialNum, "TALKATIVE01") == 0;
        });
    };
    EXPECT_TRUE(WaitFor(listed, 200ms) || SkipUntil(listed, 60s, 1s));
    Settle(recorder);
    const std::string log = internal::GetCapturedStdout() + internal::GetCapturedStderr();
    SetDebugLogSwitch(0);
    SetEnv("P2PQUORVA_TRACE", "0");

    EXPECT_THAT(log, AllOf(HasSubstr("parse jsonReq:"), HasSubstr("json param:"), HasSubstr(R"("type":"alarm")"),
                           HasSubstr("Local devices:"), HasSubstr("parse device response info:"),
                           HasSubstr("has no device id")));
    EXPECT_THAT(log, Not(HasSubstr("hunter2")));
}

} // namespace

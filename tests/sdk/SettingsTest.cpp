#include "fixtures/HostFixture.h"

using namespace netaccess_p2pquorvasdk;
using namespace testing;

namespace {

template <class Info>
int Collect(Info* info, void* user)
{
    static_cast<Inbox<Info>*>(user)->Push(*info);
    return 0;
}

class DeviceSettings : public HostFixture {
protected:
    int AskChannel(Window& window) { return window.GetChannelName(&window.play, Collect<__tagChannelInfo>, &channels); }
    int AskDevice(Window& window) { return window.GetDeviceInfo(&window.play, Collect<__tagDeviceInfo>, &devices); }

    /// Longer than the copies in either record.
    peers::Device& recorder = cloud.AddDevice(peers::Recorder("NVR-0123456789-0123456789"));
    Inbox<__tagChannelInfo> channels;
    Inbox<__tagDeviceInfo> devices;
};

TEST_F(DeviceSettings, EachSettingReachesTheDeviceWithItsArguments)
{
    Window& w = NewWindow(recorder, 2);
    __tagNewP2pSyncTimeParam time{1700000000123};
    __tagNewP2pMotionDetenctionParam motion{5};
    __tagNewP2pStorageParam storage{0};
    __tagNewP2pSceneModeParam scene{3};
    char name[] = "Gate";
    const std::pair<int, const char*> cases[] = {
        {w.SyncTime(&w.play, &time), R"("channel":2,"timeStamp":1700000000123,)"},
        {w.SetMotionDetenction(&w.play, &motion), R"("motswitch":true,"motDeton":true})"},
        {w.SetChannelName(&w.play, name), R"("channel_name":"Gate","channel_id":2,)"},
        {w.SetChannelResolution(&w.play, 1, 4), R"("stream":1,"now_resolution":4})"},
        {w.SetChannelFrameRate(&w.play, 1, 12), R"("stream":1,"now_rate":12})"},
        {w.SetChannelCodeType(&w.play, 2, false), R"("now_code_type":2,"enable":true})"},
        {w.SetChannelH265(&w.play, false, true), R"("isopen":false,"enable":true})"},
        {w.SetStorageParam(&w.play, &storage), R"("motDetRecord":false})"},
        {w.SetSceneModeParam(&w.play, &scene), R"("sceneMode":3})"},
        {w.FormatDisk(&w.play, 7, false), R"("DiskPort":7,"tfCardFormat":true})"},
        {w.RestartDevice(&w.play), R"("restart":true})"},
        {w.ResetDevice(&w.play), R"("factory_reset":true})"},
    };
    for (const auto& [result, members] : cases) {
        EXPECT_EQ(result, 0) << members;
        EXPECT_THAT(recorder.Take(peers::kSetParam).value().Json(), HasSubstr(members));
    }

    std::string tooLong(9000, 'n');
    EXPECT_EQ(w.SetChannelName(&w.play, tooLong.data()), -1);
    EXPECT_EQ(AskChannel(w), 0);
    EXPECT_STREQ(channels.Take().value().szChannelName, "Gate");
}

TEST_F(DeviceSettings, EachAnswerGoesToItsOwnRequestInWhateverOrder)
{
    recorder.Ignore(peers::kGetParam);
    Window& first = NewWindow(recorder, 0);
    Window& second = NewWindow(recorder, 1);
    Inbox<__tagChannelInfo> secondChannel;
    ASSERT_EQ(AskDevice(second), 0);
    ASSERT_EQ(AskChannel(first), 0);
    ASSERT_EQ(second.GetChannelName(&second.play, Collect<__tagChannelInfo>, &secondChannel), 0);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(peers::kGetParam) == 3; }));
    recorder.On(peers::kGetParam, nullptr);
    const auto asked = recorder.messages.Items();
    for (auto message = asked.rbegin(); message != asked.rend(); ++message) {
        if (message->number == peers::kGetParam)
            recorder.Serve(*message);
    }
    Settle(recorder);

    EXPECT_THAT(channels.Items(), ElementsAre(Field(&__tagChannelInfo::szChannelName, StrEq("Channel 0"))));
    EXPECT_THAT(secondChannel.Items(), ElementsAre(Field(&__tagChannelInfo::szChannelName, StrEq("Channel 1"))));
    EXPECT_THAT(devices.Items(), ElementsAre(FieldsAre(StrEq("NVR-0123456789"), _, 2, _)));
}

TEST_F(DeviceSettings, AFailureOrACamerasOwnAnswerEndsItsRequestWithoutACallback)
{
    Window& window = NewWindow(recorder);
    int answered = 0;
    recorder.On(peers::kGetParam, [&](const peers::DeviceMessage& request) {
        if (++answered <= 2)
            recorder.Answer(request, peers::kGenericAnswer, peers::GenericAnswer(3));
        else if (answered == 3)
            recorder.Answer(request, peers::kGetParam + 1, peers::JsonPayload(R"({"devType":"IPC"})"));
        else
            recorder.Serve(request);
    });
    cloud.gateway.Delay(50ms); // so that the requests are outstanding together
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(AskDevice(window), 0);
        ASSERT_EQ(AskChannel(window), 0);
    }
    Settle(recorder);
    recorder.On(peers::kGetParam, nullptr);
    EXPECT_THAT(channels.Items(), ElementsAre(Field(&__tagChannelInfo::nStreamNum, 2)));
    EXPECT_EQ(devices.Size(), 0u);
}

TEST_F(DeviceSettings, LogoutCancelsAChannelRequest)
{
    Window& window = NewWindow(recorder);
    recorder.Ignore(peers::kGetParam);
    ASSERT_EQ(AskChannel(window), 0);
    const peers::DeviceMessage request = recorder.Take(peers::kGetParam).value();
    window.P2PLogoutUserPlatform(&window.play);
    recorder.On(peers::kGetParam, nullptr);
    recorder.Serve(request);
    Settle(recorder);
    EXPECT_EQ(channels.Size(), 0u);
}

TEST_F(DeviceSettings, TheLocalListComesOnePassAtATime)
{
    Init();
    EXPECT_FALSE(ListLocalDevices());
    peers::Device& camera = AddLanDevice(peers::Camera());
    EXPECT_THAT(ListLocalDevices().value(),
                ElementsAre(FieldsAre(StrEq(camera.Id()), _, camera.Lan().Address().port, kDeviceCamera, 1, _, _, _)));

    Inbox<int> nested;
    const auto searchAgain = [](__tagNewP2PDeviceParamList*, void* user) {
        static_cast<Inbox<int>*>(user)->Push(VantriProAccess().P2PSearchDevice(nullptr, nullptr));
        return 0;
    };
    ASSERT_TRUE(WaitFor([&] { return VantriProAccess().P2PSearchDevice(searchAgain, &nested) == 0; }));
    EXPECT_EQ(nested.Take(), -1);
    VantriProAccess::Uninit();
}

} // namespace

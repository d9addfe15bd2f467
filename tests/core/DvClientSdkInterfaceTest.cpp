#include "fixtures/CoreFixture.h"
#include "runtime/Bytes.h"
#include "support/Process.h"

#include <gmock/gmock.h>

#include <thread>

using DvClient::DvClientSdkInterface;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr const char* kLiveMembers = R"("channels":[0],"stream_type":[0])";

using CoreInterface = CoreFixture;

/// Calls the operations with these two as their first and second text, and expects each to fail.
void ExpectAllFail(DvClientSdkInterface& sdk, const char* first, const char* second)
{
    std::string json;
    EXPECT_EQ(sdk.LoginPlatform(first, second, CLIENT_ROLE_USER_VMS, "", "", peers::kRegionPort, 0), -1);
    EXPECT_EQ(sdk.ConnectToLocalDevice(first, second, 80), -1);
    EXPECT_EQ(sdk.Reserved(0, 1, 2), -1);
    EXPECT_EQ(sdk.SendCommandByCloud(first, second), -1);
    EXPECT_EQ(sdk.SendCommandByLocal(first, second), -1);
    EXPECT_EQ(sdk.DeleteCloudSession(first), -1);
    EXPECT_EQ(sdk.DeleteLocalSession(first), -1);
    EXPECT_EQ(sdk.GetLocalDevice(first, json), -1);
    sdk.DeleteLocalDevice(first);
    EXPECT_EQ(sdk.GetAllLocalDevice(json), -1);
    EXPECT_EQ(sdk.DeleteAllLocalDevice(), -1);
    EXPECT_EQ(sdk.PutMediaFrame(first, 0, second, 4), -1);
    sdk.ParseFaceInfo(first, 0, second, second, 4);
}

} // namespace

TEST_F(CoreInterface, FailsBeforeItsOneInitAndOnNullArguments)
{
    DvClientSdkInterface::DestroySdkImpl();
    DvClientSdkInterface& sdk = *DvClientSdkInterface::CreateSdkImpl();
    EXPECT_EQ(sdk.SdkInit(nullptr), -1);
    ExpectAllFail(sdk, "device", "127.0.0.1");

    ASSERT_EQ(&Sdk(), &sdk);
    LogIn();
    ExpectAllFail(sdk, nullptr, "127.0.0.1");
    ExpectAllFail(sdk, "device", nullptr);

    RecordingHandler other;
    EXPECT_EQ(sdk.SdkInit(&other), -1);
    AddCloudDevice();
    EXPECT_EQ(other.events.Size(), 0U);
}

TEST_F(CoreInterface, FaceEventsReachTheHandlerOnTheCallersThread)
{
    // A head that announces one rectangle and no picture, and that rectangle.
    const std::string blob =
        ByteWriter().Zeros(12).Little<std::uint32_t>(16).Little<std::uint32_t>(1).Zeros(108 + 16).Take();
    handler.OnEvent(
        [caller = std::this_thread::get_id()](const CoreEvent&) { EXPECT_EQ(std::this_thread::get_id(), caller); });
    Sdk().ParseFaceInfo("A1", 2, "", blob.data(), static_cast<int>(blob.size()));
    EXPECT_EQ(handler.Take("face_framework_point", 0ms).Int("channel_id"), 2);
}

TEST_F(CoreInterface, DebugLinesAppearOnlyAtExactlyOneAndShowNoPassword)
{
    const auto printedBy = [](const std::function<void()>& steps) {
        testing::internal::CaptureStdout();
        steps();
        return testing::internal::GetCapturedStdout();
    };
    DvClientSdkInterface& sdk = *DvClientSdkInterface::CreateSdkImpl();
    EXPECT_EQ(printedBy([&] {
                  EXPECT_EQ(sdk.EnableDebugLog(2), 2);
                  sdk.DeleteCloudSession(nullptr);
                  sdk.EnableDebugLog(1);
              }),
              "");

    const peers::Device& camera = cloud.AddDevice();
    const std::string log = printedBy([&] {
        const std::string broken = camera.Command("cmd_get_param") + "}";
        LogIn();
        sdk.SendCommandByCloud("", broken.c_str());
        sdk.SendCommandByLocal("", broken.c_str());
        BuildSession(camera);
        BuildLocalSession(camera);
        sdk.EnableDebugLog(0);
        DestroySdk();
    });
    EXPECT_THAT(log, HasSubstr("Drevano user sdk version: 1.0.3.38, date: 2021.11.23"));
    EXPECT_THAT(log, HasSubstr("clientRole is CLIENT_ROLE_USER_VMS"));
    EXPECT_THAT(log, HasSubstr("enable log: 0"));
    EXPECT_THAT(log, Not(HasSubstr(camera.Options().password)));
}

TEST_F(CoreInterface, DestructionInAnyStateLeavesNoThreadOrDescriptor)
{
    peers::Device& camera = cloud.AddDevice();
    const auto stalled = [&](peers::TcpPeer& peer, const std::function<int()>& start) {
        const std::size_t before = peer.rawMessages.Size();
        peer.Silence();
        EXPECT_EQ(start(), 0);
        EXPECT_TRUE(WaitFor([&] { return peer.rawMessages.Size() > before; }));
        peer.Silence(false);
    };
    const std::function<void()> states[] = {
        [&] { DvClientSdkInterface::CreateSdkImpl(); },
        [&] { Sdk(); },
        [&] { StartLogin(); },
        [&] { stalled(cloud.region, [&] { return StartLogin(); }); },
        [&] { stalled(cloud.gateway, [&] { return StartLogin(); }); },
        [&] { stalled(camera.Lan(), [&] { return SendLocal(camera, "cmd_get_param"); }); },
        [&] {
            LogIn();
            cloud.gateway.HangUp();
            EXPECT_NE(handler.Take("login").Code(), 0);
        },
        [&] {
            LogIn();
            stalled(cloud.gateway, [&] { return Send(camera, "cmd_get_param"); });
        },
        [&] {
            BuildSession(camera);
            BuildLocalSession(camera);
            Send(camera, "cmd_play_live_video", kLiveMembers);
            SendLocal(camera, "cmd_play_live_video", kLiveMembers);
            EXPECT_TRUE(WaitFor([&] { return camera.OpenStreams().size() == 2; }));
        },
    };

    // The core has to ask the system for this host's address.
    handler.SetLocalAddresses({});
    // The first run also opens what the system's libraries keep for good.
    Sdk();
    DestroySdk();
    const ProcessResources before = CountResources();
    for (std::size_t i = 0; i < std::size(states); ++i) {
        states[i]();
        DestroySdk();
        EXPECT_TRUE(WaitFor([&] {
            const ProcessResources now = CountResources();
            return now.threads <= before.threads && now.descriptors <= before.descriptors;
        })) << "state "
            << i;
        while (handler.events.Take(0ms) || handler.frames.Take(0ms)) {
        }
    }
}

TEST_F(CoreInterface, TakesCallsFromManyThreadsAndTheHandlerWhileLinksComeAndGo)
{
    peers::Device& camera = cloud.AddDevice();
    DvClientSdkInterface& sdk = Sdk();
    const char* const id = camera.Id().c_str();
    const std::string play = camera.Command("cmd_play_live_video", kLiveMembers);
    std::atomic<unsigned> turn{0};
    const auto callSomething = [&] {
        std::string json;
        switch (const unsigned mine = turn++; mine % 997 == 0 ? 9 : mine % 101 == 0 ? 8 : mine % 4) {
        case 0:
            return sdk.SendCommandByCloud(id, play.c_str());
        case 1:
            return sdk.SendCommandByLocal(id, play.c_str());
        case 2:
            return sdk.PutMediaFrame(id, 0, "talk", 4);
        case 3:
            return sdk.GetAllLocalDevice(json);
        case 8:
            return sdk.DeleteCloudSession(id) + sdk.DeleteLocalSession(id);
        default:
            return StartLogin();
        }
    };
    handler.OnEvent([&](const CoreEvent&) { callSomething(); });
    handler.OnFrame([&](const CoreFrame&) { return callSomething(); });

    std::vector<std::thread> threads(4);
    for (std::thread& thread : threads)
        thread = std::thread([&] {
            while (turn < 5000)
                callSomething();
        });
    for (std::thread& thread : threads)
        thread.join();
    DestroySdk();
}

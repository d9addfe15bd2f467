// From a command for an unknown device to its session, and the ends of that session.
#include "fixtures/CoreFixture.h"
#include "support/Hex.h"

namespace {

constexpr const char* kChannel = R"("channel_id":0)";

class CloudSessionTest : public CoreFixture {
protected:
    int AskStreams() { return Send(m_camera, "cmd_get_stream_info", kChannel); }
    bool HadSession() { return Sdk().DeleteCloudSession(m_camera.Id().c_str()) == 0; }

    std::string Status(int code) const
    {
        return R"({"type":"session_status","device_id":")" + m_camera.Id() + R"(","code":)" + std::to_string(code) +
               "}";
    }

    std::optional<peers::GatewayCall> TakeInfoRequest()
    {
        return cloud.gateway.calls.TakeIf([](const auto& call) { return call.command == peers::kDeviceInfo; });
    }

    peers::Device& m_camera = cloud.AddDevice();
};

} // namespace

TEST_F(CloudSessionTest, TheFirstCommandOnlyBuildsTheSession)
{
    EXPECT_EQ(AskStreams(), -1) << "not logged in";
    cloud.gateway.SetTransPort(0x10000 + 4242);
    cloud.gateway.Ignore(peers::kDeviceInfo);
    LogIn();

    EXPECT_EQ(AskStreams(), 0);
    EXPECT_EQ(AskStreams(), -1) << "the information is pending";
    const auto request = TakeInfoRequest().value();
    EXPECT_EQ(request.payload, Hex("0A 16 0E 'CAM00000000001' 20 01 30 01 0B"));
    cloud.gateway.Serve(request);
    EXPECT_EQ(handler.Take("session_status").text, Status(0));

    const peers::Record build = m_camera.Take(peers::kBuildSession)->record;
    EXPECT_EQ(build.TextAt(2), kUserName);
    EXPECT_EQ(build.TextAt(6), "127.0.0.1");
    EXPECT_EQ(build.IntAt(7), 4242);
    EXPECT_EQ(build.IntAt(9), CLIENT_ROLE_USER_VMS);

    EXPECT_EQ(AskStreams(), 0);
    EXPECT_EQ(handler.Take("stream_info").Code(), 0);
    EXPECT_EQ(m_camera.Count(peers::kStreamInfo), 1U);

    EXPECT_TRUE(HadSession());
    EXPECT_TRUE(m_camera.Take(peers::kDestroySession));
    EXPECT_FALSE(HadSession());
}

TEST_F(CloudSessionTest, TheCommandNamesTheDeviceToBuild)
{
    LogIn();
    for (const char* text : {"", "{", "[]", "{}", R"({"device_id":7})"})
        EXPECT_EQ(Sdk().SendCommandByCloud(m_camera.Id().c_str(), text), -1) << text;

    const std::string command = m_camera.Command("cmd_get_stream_info", kChannel);
    EXPECT_EQ(Sdk().SendCommandByCloud("other", command.c_str()), 0);
    EXPECT_EQ(handler.Take("session_status").text, Status(0));

    // The information that comes a second time is dropped, and the session stays as it is.
    EXPECT_EQ(Sdk().SendCommandByCloud("other", command.c_str()), 0);
    EXPECT_EQ(AskStreams(), 0);
    EXPECT_EQ(handler.Take("stream_info").Code(), 0);
    EXPECT_EQ(handler.Count("session_status"), 0U);
    EXPECT_EQ(m_camera.Count(peers::kBuildSession), 1U);
}

TEST_F(CloudSessionTest, TheDeviceInformationDecides)
{
    const auto info = [&] { return peers::DeviceInfo(m_camera.Id(), m_camera.LoginId()); };
    const struct {
        const char* what;
        std::uint16_t command;
        std::string payload;
        int code;
    } cases[] = {
        {"another answer", 0x1009, info().Nested(), 400},
        {"no record", peers::kDeviceInfoAnswer, "x", 400},
        {"gate type 2", peers::kDeviceInfoAnswer, info().Int(6, 2).Nested(), 400},
        {"no version", peers::kDeviceInfoAnswer, info().Text(7, "").Nested(), 400},
        {"broken before the gate type", peers::kDeviceInfoAnswer, info().Text(5, "x").Nested(), 400},
        {"broken after the gate type", peers::kDeviceInfoAnswer, info().Int(7, 1).Nested(), 0},
    };
    LogIn();
    for (const auto& [what, command, payload, code] : cases) {
        cloud.gateway.AnswerWith(peers::kDeviceInfo, command, payload);
        ASSERT_EQ(AskStreams(), 0) << what;
        EXPECT_EQ(handler.Take("session_status").text, Status(code)) << what;
        EXPECT_EQ(HadSession(), code == 0) << what;
    }

    // The new session refuses a command without a device user name.
    ASSERT_EQ(Sdk().SendCommandByCloud("", R"({"device_id":"CAM00000000001","cmd":"cmd_get_stream_info"})"), 0);
    EXPECT_EQ(handler.Take("session_status").text, Status(400));
    EXPECT_FALSE(HadSession());
}

TEST_F(CloudSessionTest, AfterTheTimeOutTheHandlerCanTryAgainAtOnce)
{
    cloud.gateway.Ignore(peers::kDeviceInfo);
    LogIn();
    ASSERT_EQ(AskStreams(), 0);
    ASSERT_TRUE(TakeInfoRequest());

    handler.OnEvent([this](const CoreEvent& event) {
        if (event.Code() == 400) {
            EXPECT_EQ(AskStreams(), 0);
        }
    });
    EXPECT_EQ(TakeAtTimeout("session_status", 30s).text, Status(400));
    cloud.gateway.Serve(TakeInfoRequest().value());
    EXPECT_EQ(handler.Take("session_status").text, Status(0));
}

TEST_F(CloudSessionTest, LosingTheGatewayEndsSessionsAndPendingRequests)
{
    peers::Device& recorder = AddCloudDevice(peers::Recorder());
    recorder.Ignore(peers::kStreamInfo);
    cloud.gateway.Ignore(peers::kDeviceInfo);
    ASSERT_EQ(Send(recorder, "cmd_get_stream_info", kChannel), 0);
    ASSERT_EQ(AskStreams(), 0);

    cloud.gateway.Send(peers::GatewayFrame({peers::kRouterClose, 0, "bye"}));
    EXPECT_EQ(handler.Take("login").Code(), 152);
    EXPECT_EQ(Sdk().DeleteCloudSession(recorder.Id().c_str()), -1);

    SkipTime(40s);
    AwaitLogin();
    EXPECT_EQ(handler.Count("session_status") + handler.Count("stream_info"), 0U);
    cloud.gateway.On(peers::kDeviceInfo, nullptr);
    BuildSession(m_camera);
}

TEST_F(CloudSessionTest, AResetDeletesThatSessionWithoutAFarewell)
{
    peers::Device& recorder = AddCloudDevice(peers::Recorder());
    BuildSession(m_camera);
    cloud.gateway.ReportReset(12345);
    cloud.gateway.ReportReset(m_camera.LoginId());
    EXPECT_EQ(handler.Take("session_status").text, Status(405));

    BuildSession(m_camera);
    m_camera.ForgetSessions();
    ASSERT_EQ(AskStreams(), 0);
    EXPECT_EQ(handler.Take("session_status").text, Status(405));

    BuildSession(m_camera);
    EXPECT_EQ(m_camera.Count(peers::kDestroySession), 0U);
    EXPECT_EQ(Sdk().DeleteCloudSession(recorder.Id().c_str()), 0);
}

TEST_F(CloudSessionTest, UnaskedMessagesAreEventTextsOrGoToTheirSession)
{
    BuildSession(m_camera);
    const peers::Transmit stranger{0, peers::kFileEnd, 12345, 0, "", 0, "", 0, 0, peers::FileEnd(1, false)};
    cloud.gateway.Send(peers::GatewayFrame({peers::kRouterTransmit, 0, stranger.Nested()}));
    m_camera.Push(255, R"({"type":"alarm","n":1})");
    m_camera.Push(254, Hex(R"('{"type":"alarm", "n":2}' 00 'rest')"));
    m_camera.Push(peers::kFileEnd, peers::FileEnd(2, false));

    EXPECT_EQ(handler.Take("alarm").text, R"({"type":"alarm", "n":2})");
    EXPECT_EQ(handler.Take("file_end").Int("channel_id"), 2);
}

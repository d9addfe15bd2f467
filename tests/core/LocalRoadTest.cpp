// The local search and the local-network link, with no cloud login unless a test says so.
#include "fixtures/CoreFixture.h"
#include "support/Hex.h"
#include "support/Process.h"

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

constexpr const char* kChannel = R"("channel_id":0)";
constexpr const char* kLiveMembers = R"("channels":[0],"stream_type":[0])";

std::string LocalFrame(std::uint16_t command, const std::string& payload)
{
    return peers::LinkFrame(peers::RouterMessage{0, command, payload}.Nested());
}

class LocalRoadTest : public CoreFixture {
protected:
    int AskStreams() { return SendLocal(m_camera, "cmd_get_stream_info", kChannel); }

    /// A request and its answer, after which the link has read all that the device sent before.
    void ExpectWorkingLink()
    {
        ASSERT_EQ(AskStreams(), 0);
        EXPECT_EQ(handler.Take("stream_info").Code(), 0);
    }

    void ExpectNothingLeft()
    {
        EXPECT_EQ(Sdk().DeleteLocalSession(m_camera.Id().c_str()), -1);
        EXPECT_TRUE(WaitFor([&] { return m_lan.OpenLinks() == 0; }));
        EXPECT_EQ(handler.events.Size(), 0U);
    }

    void ExpectLoss(const CoreEvent& event, int code)
    {
        EXPECT_EQ(event.text, R"({"type":"login","code":)" + std::to_string(code) + R"(,"percent":0})");
        ExpectNothingLeft();
    }

    bool IsListed()
    {
        std::string json;
        return Sdk().GetLocalDevice(m_camera.Id().c_str(), json) == 0;
    }

    peers::Device& m_camera = cloud.AddDevice();
    peers::TcpPeer& m_lan = m_camera.Lan();
};

} // namespace

TEST_F(LocalRoadTest, PlaysAndChangesASettingWithoutAnyCloud)
{
    BuildLocalSession(m_camera);
    EXPECT_EQ(ToHex(m_lan.rawMessages.Take().value()), "00 00 00 0A 0A 0C 11 10 05 0B");
    // Sent under the login id that the device gave, with no gateway, the core's user name and no role before a login.
    EXPECT_EQ(ToHex(m_lan.rawMessages.Take().value()),
              ToHex(Hex("00 00 00 67  0A 0C 11 02 01 2D 00 00 59"
                        "    0A 10 01 21 20 10 31 01 F5 4C 56 0E 'CAM00000000001' 60 01 76 00 8C 9C AD 00 00 34"
                        "        0A 11 01 F5 26 05 'local' 36 0E 'CAM00000000001' 46 05 'admin' 56 09 's3cret-pw'"
                        "        66 00 7C 80 02 9C 0B"
                        "    0B  0B")));

    ExpectWorkingLink();
    EXPECT_EQ(ToHex(m_lan.rawMessages.Take().value()),
              ToHex(Hex("00 00 00 36  0A 0C 11 02 01 2D 00 00 28"
                        "    0A 10 02 21 20 1E 31 01 F5 4C 56 0E 'CAM00000000001' 60 01 76 00 8C 9C"
                        "    AD 00 00 03  0A 1C 0B  0B  0B")));

    ASSERT_EQ(SendLocal(m_camera, "cmd_play_live_video", kLiveMembers), 0);
    EXPECT_EQ(handler.frames.Take().value().payload, m_camera.Options().footage.Video(0, 0).payload);
    ASSERT_EQ(SendLocal(m_camera, "cmd_set_param", R"("channel":0,"channel_id":0,"channel_name":"Porch")"), 0);
    EXPECT_EQ(handler.Take("set_param").Code(), 0);
    EXPECT_EQ(m_camera.ChannelName(0), "Porch");
    const std::string menu = R"("channel":0,"main_menu":"video","child_menu":"encode")";
    ASSERT_EQ(SendLocal(m_camera, "cmd_set_child_menu_param", menu + R"(,"gop":50)"), 0);
    EXPECT_EQ(handler.Take("set_child_menu_param").Code(), 0);
    ASSERT_EQ(SendLocal(m_camera, "cmd_get_child_menu_param", menu), 0);
    EXPECT_EQ(handler.Take("get_child_menu_param").Int("gop"), 50);

    EXPECT_EQ(Sdk().DeleteLocalSession(m_camera.Id().c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return m_lan.OpenLinks() == 0 && m_camera.OpenStreams().empty(); }));
    EXPECT_EQ(cloud.gateway.Accepted(), 0U);
}

TEST_F(LocalRoadTest, ACommandThatLeadsNowhereLeavesNothing)
{
    const std::string device = R"("device_id":"CAM00000000001","dev_username":"admin")";
    for (const std::string& text : std::vector<std::string>{
             "{", "[]", R"({"dev_local_port":80,)" + device + "}", R"({"dev_local_ip":"127.0.0.1",)" + device + "}",
             R"({"dev_local_ip":"127.0.0.1","dev_local_port":65616,)" + device + "}",
             R"({"dev_local_ip":"127.0.0.1","dev_local_port":80,"dev_username":"admin"})",
             R"({"dev_local_ip":"127.0.0.1","dev_local_port":80,"device_id":"CAM00000000001"})",
             R"({"dev_local_ip":"::1","dev_local_port":80,)" + device + "}"})
        EXPECT_EQ(Sdk().SendCommandByLocal(m_camera.Id().c_str(), text.c_str()), -1) << text;
    EXPECT_EQ(Sdk().ConnectToLocalDevice(m_camera.Id().c_str(), "", 80), -1);

    BuildLocalSession(m_camera);
}

TEST_F(LocalRoadTest, ALinkWithoutASessionIsOpenedOnceAndClosedAtItsLogin)
{
    const auto connect = [&] {
        return Sdk().ConnectToLocalDevice(m_camera.Id().c_str(), "127.0.0.1", m_lan.Address().port);
    };
    m_lan.Silence();
    EXPECT_EQ(connect(), 0);
    EXPECT_EQ(connect(), 0);
    EXPECT_EQ(AskStreams(), -1);
    ASSERT_TRUE(m_lan.rawMessages.Take());

    m_lan.Send(LocalFrame(peers::kLoginAnswer, peers::LoginAnswer(7)));
    EXPECT_TRUE(WaitFor([&] { return m_lan.OpenLinks() == 0; }));
    EXPECT_EQ(m_lan.Accepted(), 1U);
    ExpectNothingLeft();
}

TEST_F(LocalRoadTest, EachLossBeforeTheLoginIsReportedOnce)
{
    m_lan.Refuse();
    ASSERT_EQ(AskStreams(), 0);
    ExpectLoss(handler.Take("login"), 200);
    m_lan.Refuse(false);

    for (const std::string& payload : {peers::LoginAnswer(7, 0), std::string("x")}) {
        m_lan.AnswerNextWith(LocalFrame(peers::kLoginAnswer, payload));
        ASSERT_EQ(AskStreams(), 0);
        ExpectLoss(handler.Take("login"), 153);
    }

    m_lan.Silence();
    ASSERT_EQ(AskStreams(), 0);
    EXPECT_EQ(AskStreams(), -1) << "the link has not logged in";
    ASSERT_TRUE(WaitFor([&] { return m_lan.rawMessages.Size() == 3; }));
    ExpectLoss(TakeAtTimeout("login", 20s), 204);
}

TEST_F(LocalRoadTest, EachLossAfterTheLoginIsReportedOnce)
{
    const auto sending = [&](const std::string& bytes) { return [&, bytes] { m_lan.Send(bytes + bytes); }; };
    const std::pair<std::function<void()>, int> cases[] = {
        {[&] { m_lan.HangUp(); }, 201},
        {[&] { m_lan.Abort(); }, UnderWine() ? 201 : 205},
        {sending(Hex("00 00 20 00")), 203},
        {sending(Hex("00 00 00 05 0A")), 153},
        {sending(LocalFrame(peers::kRouterTransmit, "")), 153},
        {sending(LocalFrame(peers::kRouterTransmit, "x")), 153},
    };
    m_camera.Ignore(peers::kStreamInfo);
    for (const auto& [cause, code] : cases) {
        BuildLocalSession(m_camera);
        ASSERT_EQ(AskStreams(), 0);
        ASSERT_TRUE(m_camera.Take(peers::kStreamInfo));
        cause();
        ExpectLoss(handler.Take("login"), code);
    }
    SkipTime(60s);
    ExpectNothingLeft();
}

TEST_F(LocalRoadTest, AnsweredHeartbeatsKeepTheLinkAndSilenceEndsIt)
{
    BuildLocalSession(m_camera);
    for (std::size_t beats = 1; beats <= 3; ++beats) {
        SkipTime(15s);
        ASSERT_TRUE(WaitFor([&] { return m_lan.Heartbeats() == beats; }));
        m_lan.Send(LocalFrame(0x300, "unknown, and dropped"));
        ExpectWorkingLink();
    }
    m_lan.Silence();
    ExpectLoss(TakeAtTimeout("login", 30s), 205);
}

TEST_F(LocalRoadTest, AResetEndsSessionAndLinkAndTheHandlerMayStartOver)
{
    BuildLocalSession(m_camera);
    m_camera.Push(peers::kFileEnd, peers::FileEnd(3, false));
    EXPECT_EQ(handler.Take("file_end").Int("channel_id"), 3);

    handler.OnEvent([this](const CoreEvent& event) {
        if (event.Code() == 405) {
            EXPECT_EQ(AskStreams(), 0);
        }
    });
    m_camera.ForgetSessions();
    ASSERT_EQ(AskStreams(), 0);
    EXPECT_EQ(handler.Take("session_status").Code(), 405);
    EXPECT_EQ(handler.Take("session_status").Code(), 0);
    ExpectWorkingLink();
    EXPECT_TRUE(WaitFor([&] { return m_lan.OpenLinks() == 1; }));
}

TEST_F(LocalRoadTest, TheHandlerMayDeleteTheLinkWhileMoreFramesWait)
{
    BuildLocalSession(m_camera);
    handler.OnEvent([this](const CoreEvent&) { EXPECT_EQ(Sdk().DeleteLocalSession(m_camera.Id().c_str()), 0); });
    const peers::Transmit push{0, peers::kFileEnd, 0, 0, "", 0, "", 0, 0, peers::FileEnd(0, false)};
    const std::string frame = LocalFrame(peers::kRouterTransmit, push.Nested());
    m_lan.Send(frame + frame + frame);

    EXPECT_EQ(handler.Take("file_end").Int("channel_id"), 0);
    ExpectNothingLeft();
}

TEST_F(LocalRoadTest, TheSearchListsDevicesUntilTheyAreDeleted)
{
    std::string json;
    EXPECT_EQ(Sdk().GetAllLocalDevice(json), -1);
    EXPECT_EQ(cloud.search.searches.Take(), R"({"AllSearch":true})");

    // Cut to 2047 bytes, this is no JSON.
    ASSERT_TRUE(cloud.search.Send(R"({"SerialNum":"long","pad":")" + std::string(2019, 'x') + R"("})"));
    ASSERT_TRUE(cloud.search.Send(m_camera.SearchAnswer()));
    ASSERT_TRUE(WaitFor([&] { return IsListed(); }));
    EXPECT_EQ(Sdk().GetLocalDevice("long", json), -1);
    EXPECT_EQ(Sdk().GetAllLocalDevice(json), 0);
    EXPECT_THAT(json, HasSubstr(R"("device_id":"CAM00000000001","dev_local_ip":"127.0.0.1")"));

    Sdk().DeleteLocalDevice(m_camera.Id().c_str());
    EXPECT_EQ(Sdk().DeleteAllLocalDevice(), -1);
    Discover(m_camera);
    EXPECT_EQ(Sdk().DeleteAllLocalDevice(), 0);
}

TEST_F(LocalRoadTest, OtherAnswersPutOffNeitherAgeingNorTheBroadcast)
{
    handler.SetLocalAddresses({"192.0.2.99"}); // not this host's, which must not stop the search
    Discover(m_camera);
    cloud.SetDiscoverable(m_camera, false);
    for (int second = 0; second < 18; ++second) {
        const std::string serial = "noise" + std::to_string(second);
        std::string json;
        ASSERT_TRUE(cloud.search.Send(R"({"SerialNum":")" + serial + R"("})"));
        ASSERT_TRUE(WaitFor([&] { return Sdk().GetLocalDevice(serial.c_str(), json) == 0; }));
        SkipTime(1s);
    }
    EXPECT_FALSE(IsListed());
    EXPECT_TRUE(WaitFor([&] { return cloud.search.searches.Size() >= 4; }));
}

TEST_F(LocalRoadTest, ACloudSessionFollowsItsDeviceOntoTheLocalNetworkAndOffIt)
{
    const auto play = [&] {
        EXPECT_EQ(Send(m_camera, "cmd_play_live_video", kLiveMembers), 0);
        const peers::MediaRoute route = m_camera.opened.Take().value().route;
        EXPECT_EQ(Send(m_camera, "cmd_stop_live_video", kLiveMembers), 0);
        return route;
    };
    BuildSession(m_camera);
    EXPECT_EQ(play(), peers::MediaRoute::Relay);
    Discover(m_camera);
    EXPECT_EQ(play(), peers::MediaRoute::Lan);

    ASSERT_EQ(Sdk().DeleteCloudSession(m_camera.Id().c_str()), 0);
    BuildSession(m_camera);
    EXPECT_EQ(play(), peers::MediaRoute::Lan) << "found before the session was made";

    cloud.SetDiscoverable(m_camera, false);
    ASSERT_TRUE(SkipUntil([&] { return !IsListed(); }, 20s, 1s));
    EXPECT_EQ(play(), peers::MediaRoute::Relay);
}

TEST_F(LocalRoadTest, ALocalSessionStreamsToItsLinksAddressWhateverTheSearchSays)
{
    const auto playsOnTheLan = [&] {
        EXPECT_EQ(SendLocal(m_camera, "cmd_play_live_video", kLiveMembers), 0);
        const CoreEvent started = handler.Take("live_playing_percent");
        EXPECT_EQ(started.Code(), 0) << started.text;
        EXPECT_EQ(started.Int("connType"), 1) << started.text;
        const auto opened = m_camera.opened.Take();
        EXPECT_EQ(SendLocal(m_camera, "cmd_stop_live_video", kLiveMembers), 0);
        return opened && opened->route == peers::MediaRoute::Lan;
    };
    const std::string serial = R"({"SerialNum":")" + m_camera.Id() + '"';
    BuildLocalSession(m_camera);

    ASSERT_TRUE(cloud.search.Send(serial + "}"));
    ASSERT_TRUE(WaitFor([&] { return IsListed(); }));
    EXPECT_TRUE(playsOnTheLan()) << "after an answer without a port";

    // Under Wine the source address of a datagram from 127.0.0.2 reads as 127.0.0.1, so the port has to differ too.
    constexpr std::uint32_t kSomeoneElse = peers::kLoopback + 1;
    ASSERT_TRUE(cloud.search.Send(serial + R"(,"DevPort":81})", kSomeoneElse));
    ASSERT_TRUE(WaitFor([&] {
        std::string json;
        return Sdk().GetLocalDevice(m_camera.Id().c_str(), json) == 0 &&
               json.find(R"("dev_local_port":81)") != std::string::npos;
    }));
    EXPECT_TRUE(playsOnTheLan()) << "after an answer that names another address";

    ASSERT_TRUE(SkipUntil([&] { return !IsListed(); }, 20s, 1s));
    EXPECT_TRUE(playsOnTheLan()) << "after the search has forgotten the device";
    EXPECT_EQ(handler.Count("login"), 0U);
}

#include "lab/NatLab.h"
#include "peers/Cloud.h"
#include "session/nat/GlbUdpMgr.h"

#include <P2PQuorvaSdk/VantriProAccess.h>
#include <gmock/gmock.h>

namespace {

using netaccess_p2pquorvasdk::VantriProAccess;
using peers::MediaRoute;

constexpr std::uint32_t kFrames = 25;

peers::DeviceOptions LabCamera(const peers::Cloud& cloud)
{
    peers::DeviceOptions camera = peers::Camera();
    camera.gateway = cloud.gateway.DeviceAddress();
    camera.lan = {kDeviceIp, 0};
    camera.livePace = peers::LivePace::Manual;
    camera.footage.videoBytes = 20000;
    camera.recordings = peers::Recordings(1, 4);
    return camera;
}

peers::CloudOptions LabCloud()
{
    peers::CloudOptions cloud;
    cloud.ip = kServerIp;
    cloud.mapping = kStunServer;
    return cloud;
}

/// A host behind one NAT that has a session with a camera behind another. The test's thread is on the host's machine.
class Scene {
public:
    Scene(const NatKind& hostNat, const NatKind& deviceNat)
        : hostPremises(m_internet, Premises::Side::Host, hostNat),
          devicePremises(m_internet, Premises::Side::Device, deviceNat),
          nat(m_deviceSite.Add<peers::DeviceNat>(
              camera, peers::DeviceNatOptions{kStunServer, deviceNat.natType, deviceNat.law, deviceNat.step}))
    {
        camera.Id().copy(play.szDeviceId, sizeof play.szDeviceId);
        camera.Options().userName.copy(play.szUserName, sizeof play.szUserName);
        camera.Options().password.copy(play.szPassword, sizeof play.szPassword);
        play.pfnData = OnData;
        play.pfnStatus = [](int*, void*) { return 0; };
        play.pUser = this;

        SetEnv("P2PQUORVA_REGION_HOST", MsIPv4IntToStr(kServerIp));
        EXPECT_EQ(VantriProAccess::Init(), 0);
        EXPECT_TRUE(WaitFor([&] { return camera.LoginId() != 0 && m_cloud.gateway.Clients() == 1; }));
        // A session that is built before the detection has ended describes its NAT as unknown.
        const auto detected = [] { return GlbUdpMgr::GetNatInfo().type != NatTypeCode::Unknown; };
        EXPECT_TRUE(hostNat.natType == peers::kNatBlocked || RunUntil(detected, 10s));
        EXPECT_EQ(access.GetSessionStatus(&play), 0);
    }

    ~Scene()
    {
        VantriProAccess::Uninit();
        EXPECT_THAT(m_cloud.Complaints(), testing::IsEmpty());
        EXPECT_THAT(m_deviceSite.Complaints(), testing::IsEmpty());
    }

    /// Skips time, with every party caught up before each step, until the condition holds.
    [[nodiscard]] bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
    {
        const auto caughtUp = [&] {
            GlbUdpMgr::GetNatInfo();
            m_internet.AwaitStunServer();
            m_cloud.Run([] {});
            m_deviceSite.Run([] {});
            return condition();
        };
        return SkipUntil(caughtUp, limit, 300ms);
    }

    /// Waits until the path is verified, or until the host has given it up and begins again from a fresh socket.
    void AwaitPunching()
    {
        const auto ended = [&] {
            const std::vector<peers::NatInfo> described = nat.clients.Items();
            return nat.VerifiedPaths() > 0 || (!described.empty() && described.back().local != described[0].local);
        };
        ASSERT_TRUE(RunUntil(ended, 200s));
    }

    /// Starts live video and returns the route by which it reached the camera.
    MediaRoute StartVideo()
    {
        EXPECT_EQ(access.P2PStartVideo(&play), 0);
        return camera.opened.Take().value().route;
    }

    /// The first frames of the stream that was opened last.
    void ExpectIntactVideo()
    {
        camera.SendFrames(0, kFrames);
        for (std::uint32_t n = 0; n < kFrames; ++n)
            ASSERT_TRUE(pictures.Take() == camera.Options().footage.Video(0, n).payload) << "frame " << n;
    }

private:
    static int OnData(__tagNewP2PDataParam* frame, void* user)
    {
        auto* scene = static_cast<Scene*>(user);
        if (frame->nDataLen > scene->camera.Options().footage.audioBytes)
            scene->pictures.Push({frame->pData, frame->nDataLen});
        return 0;
    }

    Internet m_internet;

public:
    const Premises hostPremises;
    const Premises devicePremises;

private:
    peers::Cloud m_cloud = m_internet.Within([] { return peers::Cloud(LabCloud()); });
    peers::Site m_deviceSite = devicePremises.machine.Within([] { return peers::Site(); });
    const NetworkSpace::Visit m_onHost{hostPremises.machine};

public:
    peers::Device& camera = m_deviceSite.Add<peers::Device>(LabCamera(m_cloud));
    peers::DeviceNat& nat;
    VantriProAccess access;
    __tagNewP2PPlayParam play{};
    Inbox<std::string> pictures;
};

constexpr std::size_t kKinds = 7;

NatKind Kind(std::size_t index)
{
    const NatKind kinds[kKinds] = {kOpen, kFullCone, kRestricted, kPortRestricted, Stepping(), kRandomPorts, kBlocked};
    return kinds[index];
}

/// A row for each kind of NAT in front of the host, a column for each in front of the device.
/// D is direct, over reliable UDP; P is direct too, but only by predicting a port; r is the relay.
/// At ? the host tries 200 of 64510 ports, so the route is the relay but for a lucky guess.
constexpr const char* kRoutes[kKinds] = {
    // open, full cone, restricted, port restricted, stepping, random, blocked
    "DDDDDDr", // open
    "DDDDDDr", // full cone
    "DDDDDDr", // restricted
    "DDDDP?r", // port restricted
    "DDDPrrr", // stepping
    "DDDrrrr", // random
    "rrrrrrr", // blocked
};

MediaRoute RouteOfIntactVideo(const NatKind& hostNat, const NatKind& deviceNat)
{
    Scene scene(hostNat, deviceNat);
    scene.AwaitPunching();
    const MediaRoute route = scene.StartVideo();
    scene.ExpectIntactVideo();
    return route;
}

class NatPair : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(NatPair, LiveVideoArrivesIntactByItsRoute)
{
    const auto [host, device] = GetParam();
    const char expected = kRoutes[host][device];
    MediaRoute route = RouteOfIntactVideo(Kind(host), Kind(device));
    if (expected == '?' && route != MediaRoute::Relay)
        route = RouteOfIntactVideo(Kind(host), Kind(device));
    EXPECT_EQ(route, expected == 'D' || expected == 'P' ? MediaRoute::Adopted : MediaRoute::Relay);
}

INSTANTIATE_TEST_SUITE_P(Lab, NatPair,
                         testing::Combine(testing::Range<std::size_t>(0, kKinds), testing::Range<std::size_t>(0, kKinds)),
                         [](const auto& test) {
                             return std::string(Kind(std::get<0>(test.param)).name) + "To" +
                                    Kind(std::get<1>(test.param)).name;
                         });

TEST(LabTraversal, WherePunchingFailsAMappedPortIsProbedAndUsed)
{
    Scene scene(Stepping(), Stepping());
    peers::TcpPeer& port = scene.camera.Lan();
    scene.devicePremises.AddRules("add rule lab pre iifname wan tcp dport " + std::to_string(port.Address().port) +
                                  " dnat to $INSIDE");
    scene.AwaitPunching();
    scene.nat.PushUpnpMapping();
    ASSERT_TRUE(WaitFor([&] { return port.Accepted() == 1 && port.OpenLinks() == 0; }));

    EXPECT_EQ(scene.StartVideo(), MediaRoute::Lan);
    scene.ExpectIntactVideo();
}

TEST(LabTraversal, TalkAndPlaybackTakeThePunchedPath)
{
    Scene scene(kPortRestricted, Stepping());
    scene.AwaitPunching();
    ASSERT_EQ(scene.StartVideo(), MediaRoute::Adopted);

    // Audio is dropped until the camera's consent has arrived, so the same piece is offered until it gets through.
    std::string audio = peers::Pattern(1, 8000);
    __tagNewP2PDataParam piece{};
    piece.pData = audio.data();
    piece.nDataLen = static_cast<std::uint32_t>(audio.size());
    scene.access.StartTalk(nullptr);
    ASSERT_TRUE(WaitFor([&] { return scene.access.InputTalkData(&piece) == 0 && scene.camera.talk.Size() > 0; }));
    EXPECT_TRUE(scene.camera.talk.Take().value().bytes == audio);
    scene.access.StopTalk();
    scene.access.P2PStopVideo();

    const peers::Recording& recording = scene.camera.Options().recordings.front();
    __tagNewP2pPlayBackParam range{};
    range.nFileType = recording.fileType;
    range.nStartTime = static_cast<std::uint32_t>(recording.startMs / 1000);
    range.nEndTime = static_cast<std::uint32_t>(recording.endMs / 1000);
    ASSERT_EQ(scene.access.PlaybackRecord(&scene.play, &range), 0);
    EXPECT_EQ(scene.camera.opened.Take().value().route, MediaRoute::Adopted);
    for (const peers::Frame& frame : scene.camera.Options().footage.Recorded(0, recording)) {
        // Only the pause between two frames is skipped; the first one may take as long as it likes.
        SkipTime(40ms);
        ASSERT_TRUE(scene.pictures.Take() == frame.payload) << "frame " << frame.serial;
    }
}

TEST(LabTraversal, WhenThePathDiesVideoComesBackByTheRelayAndAnotherPathIsPunched)
{
    Scene scene(kPortRestricted, kPortRestricted);
    scene.AwaitPunching();
    ASSERT_EQ(scene.StartVideo(), MediaRoute::Adopted);
    scene.ExpectIntactVideo();

    const std::string port = std::to_string(scene.nat.clients.Take().value().local.port);
    scene.hostPremises.AddRules("add rule lab pass udp sport " + port + " drop\n" + //
                                "add rule lab pass udp dport " + port + " drop");
    ASSERT_TRUE(scene.RunUntil([&] { return scene.camera.opened.Size() > 0; }, 140s));
    EXPECT_EQ(scene.camera.opened.Take().value().route, MediaRoute::Relay);
    scene.ExpectIntactVideo();

    scene.access.P2PStopVideo();
    ASSERT_TRUE(scene.RunUntil([&] { return scene.nat.VerifiedPaths() == 2; }, 60s));
    EXPECT_EQ(scene.StartVideo(), MediaRoute::Adopted);
    scene.ExpectIntactVideo();
}

} // namespace

#include "lab/Scene.h"

#include "session/nat/GlbUdpMgr.h"

using netaccess_p2pquorvasdk::VantriProAccess;

namespace {

peers::Cloud LabCloud()
{
    peers::CloudOptions options;
    options.ip = kServerIp;
    options.mapping = kStunServer;
    return peers::Cloud(options);
}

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

} // namespace

Scene::Scene(const NatKind& hostNat, const NatKind& deviceNat)
    : hostPremises(internet, Premises::Side::Host, hostNat),
      devicePremises(internet, Premises::Side::Device, deviceNat),
      cloud(internet.Within(LabCloud)),
      deviceSite(devicePremises.machine.Within([] { return peers::Site(); })),
      camera(deviceSite.Add<peers::Device>(LabCamera(cloud))),
      nat(deviceSite.Add<peers::DeviceNat>(
          camera, peers::DeviceNatOptions{kStunServer, deviceNat.natType, deviceNat.law, deviceNat.step})),
      window(camera.Options(), 0),
      m_onHost(hostPremises.machine)
{
    SetEnv("P2PQUORVA_REGION_HOST", MsIPv4IntToStr(kServerIp));
    EXPECT_EQ(VantriProAccess::Init(), 0);
    EXPECT_TRUE(WaitFor([&] { return camera.LoginId() != 0 && cloud.gateway.Clients() == 1; }));
    // A session that is built before the detection has ended describes its NAT as unknown.
    const auto detected = [] { return GlbUdpMgr::GetNatInfo().type != NatTypeCode::Unknown; };
    EXPECT_TRUE(hostNat.natType == peers::kNatBlocked || RunUntil(detected, 10s));
    EXPECT_EQ(window.GetSessionStatus(&window.play), 0);
}

Scene::~Scene()
{
    VantriProAccess::Uninit();
    EXPECT_THAT(cloud.Complaints(), testing::IsEmpty());
    EXPECT_THAT(deviceSite.Complaints(), testing::IsEmpty());
}

bool Scene::RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    // A call into a loop returns once that loop has done what was due before.
    const auto caughtUp = [&] {
        GlbUdpMgr::GetNatInfo();
        internet.AwaitStunServer();
        cloud.Run([] {});
        deviceSite.Run([] {});
        return condition();
    };
    return SkipUntil(caughtUp, limit, 300ms);
}

void Scene::AwaitPunching()
{
    const auto ended = [&] {
        const std::vector<peers::NatInfo> described = nat.clients.Items();
        return nat.VerifiedPaths() > 0 || (!described.empty() && described.back().local != described.front().local);
    };
    ASSERT_TRUE(RunUntil(ended, 200s));
}

peers::MediaRoute Scene::StartVideo()
{
    EXPECT_EQ(window.StartVideo(), 0);
    return camera.opened.Take().value().route;
}

void Scene::ExpectIntactVideo()
{
    constexpr std::uint32_t kFrames = 25;
    camera.SendFrames(0, kFrames);
    for (std::uint32_t n = 0; n < kFrames; ++n)
        ASSERT_TRUE(NextPicture() == camera.Options().footage.Video(0, n).payload) << "frame " << n;
}

std::string Scene::NextPicture()
{
    for (;;) {
        std::string bytes = window.NextFrame().bytes;
        if (bytes.size() != camera.Options().footage.audioBytes)
            return bytes;
    }
}

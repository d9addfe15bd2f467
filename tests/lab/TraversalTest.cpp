#include "lab/Scene.h"

namespace {

using peers::MediaRoute;

constexpr std::size_t kKinds = 7;

NatKind Kind(std::size_t index)
{
    const NatKind kinds[kKinds] = {kOpen, kFullCone, kRestricted, kPortRestricted, Stepping(), kRandomPorts, kBlocked};
    return kinds[index];
}

/// A row for each kind of NAT in front of the host, a column for each in front of the device.
/// D is direct, over reliable UDP; P is direct too, but only by predicting a port; r is the relay.
/// At ? the host tries 100 of 64510 ports, so the route is the relay but for a lucky guess.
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

INSTANTIATE_TEST_SUITE_P(
    Lab, NatPair, testing::Combine(testing::Range<std::size_t>(0, kKinds), testing::Range<std::size_t>(0, kKinds)),
    [](const auto& test) {
        return std::string(Kind(std::get<0>(test.param)).name) + "To" + Kind(std::get<1>(test.param)).name;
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
    scene.window.StartTalk(nullptr);
    ASSERT_TRUE(WaitFor([&] { return scene.window.InputTalkData(&piece) == 0 && scene.camera.talk.Size() > 0; }));
    EXPECT_TRUE(scene.camera.talk.Take().value().bytes == audio);
    scene.window.StopTalk();
    scene.window.P2PStopVideo();

    const peers::Recording& recording = scene.camera.Options().recordings.front();
    __tagNewP2pPlayBackParam range = RecordedRange(0, 4);
    ASSERT_EQ(scene.window.PlaybackRecord(&scene.window.play, &range), 0);
    EXPECT_EQ(scene.camera.opened.Take().value().route, MediaRoute::Adopted);
    for (const peers::Frame& frame : scene.camera.Options().footage.Recorded(0, recording)) {
        SkipTime(40ms);
        ASSERT_TRUE(scene.NextPicture() == frame.payload) << "frame " << frame.serial;
    }
}

TEST(LabTraversal, WhenThePathDiesVideoComesBackByTheRelayAndAnotherPathIsPunched)
{
    Scene scene(kPortRestricted, kPortRestricted);
    scene.AwaitPunching();
    ASSERT_EQ(scene.StartVideo(), MediaRoute::Adopted);
    scene.ExpectIntactVideo();

    scene.hostPremises.AddRules("add rule lab pass meta l4proto udp drop");
    ASSERT_TRUE(scene.RunUntil([&] { return scene.camera.opened.Size() > 0; }, 140s));
    EXPECT_EQ(scene.camera.opened.Take().value().route, MediaRoute::Relay);
    scene.ExpectIntactVideo();

    scene.window.P2PStopVideo();
    scene.hostPremises.AddRules("flush chain lab pass");
    ASSERT_TRUE(scene.RunUntil([&] { return scene.nat.VerifiedPaths() == 2; }, 120s));
    EXPECT_EQ(scene.StartVideo(), MediaRoute::Adopted);
    scene.ExpectIntactVideo();
}

} // namespace

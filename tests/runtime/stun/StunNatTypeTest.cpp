#include "runtime/stun/StunNatType.h"

#include "peers/MappingServer.h"
#include "support/Hex.h"
#include "support/Process.h"

#include <gmock/gmock.h>

namespace {

using peers::BindingRequest;

constexpr std::uint32_t kPublicIp = 0xC6336407;

class NatDetection : public testing::Test {
protected:
    struct Report {
        NatDescription nat;
        std::string debugText;
    };

    /// The callback destroys the detector, as the library's own does.
    int Start(StunAddrV4 server, bool hairpin = false)
    {
        const auto onResult = [](StunNatType*, const NatDescription& nat, const char* debugText, void* user) {
            auto* test = static_cast<NatDetection*>(user);
            if (!test->keepDetector)
                test->detector.reset();
            test->reports.Push({nat, debugText});
        };
        return GroundMsCall(ground.get(), -1, [&] {
            detector.reset(StunNatTypeCreate(ground.get()));
            return StunNatTypeStart(detector.get(), {server, true, hairpin, {}}, onResult, this);
        });
    }

    /// Returns once the timers that became due have run.
    void Skip(std::chrono::milliseconds amount)
    {
        SkipTime(amount);
        GroundMsRun(ground.get(), [] {});
    }

    void TearDown() override
    {
        GroundMsRun(ground.get(), [&] { detector.reset(); });
        EXPECT_THAT(site.Complaints(), testing::IsEmpty());
    }

    peers::Site site;
    GroundMsPtr ground{GroundMsInit("Stun")};
    StunNatTypePtr detector;
    bool keepDetector = false;
    Inbox<Report> reports;
};

TEST_F(NatDetection, AHostWithoutNatIsOpenAndReachesItself)
{
    site.Add<peers::MappingServer>();
    ASSERT_EQ(Start(peers::kMappingAddress, true), 0);

    const Report report = reports.Take().value();
    EXPECT_EQ(report.debugText, "NatType: 2, bPreservePort: 1, bHairpin: 1");
    EXPECT_EQ(report.nat.mappedAddr1.ip, peers::kLoopback);
}

TEST_F(NatDetection, TheLawOfASymmetricNatIsMeasuredAgainUntilARoundIsComplete)
{
    if (UnderWine())
        GTEST_SKIP() << "The detector can bind the mapped address there, and so sees no NAT.";
    // Every pair of socket and server address gets the next port, and the first law round is left incomplete.
    std::map<std::pair<std::uint16_t, bool>, std::uint16_t> ports;
    std::atomic<bool> roundSpoilt{false};
    auto& server = site.Add<peers::MappingServer>();
    server.On([&](const BindingRequest& request) -> std::optional<Endpoint> {
        if (request.changeIp || request.changePort)
            return std::nullopt;
        const auto next = static_cast<std::uint16_t>(2000 - 7 * ports.size());
        const std::uint16_t port = ports.try_emplace({request.from.port, request.atSecondAddress}, next).first->second;
        if (port != 1979)
            return Endpoint{kPublicIp, port};
        roundSpoilt = true;
        return std::nullopt;
    });
    ASSERT_EQ(Start(peers::kMappingAddress), 0);
    ASSERT_TRUE(WaitFor([&] { return roundSpoilt.load(); }));
    Skip(3s);
    EXPECT_EQ(reports.Size(), 0u);
    Skip(24s);

    const Report report = reports.Take().value();
    server.On(nullptr);
    EXPECT_EQ(report.nat.type, NatTypeCode::Symmetric);
    EXPECT_EQ(report.nat.mappedAddr2, (StunAddrV4{kPublicIp, 1993}));
    EXPECT_EQ(report.nat.law, PortChangeLaw::Decrease);
    EXPECT_EQ(report.nat.portChangeValue, -21);
    EXPECT_EQ(report.debugText,
              "NatType: 7, bPreservePort: 0, bHairpin: 0, tMappedAddr: 198.51.100.7:2000, "
              "tMappedAddr2: 198.51.100.7:1993, tMappedAddr3: 198.51.100.7:1972, tMappedAddr4: 198.51.100.7:1965, "
              "nPortChangeVal: -7, nPortChangeVal2: -21, nPortChangeVal3: -7, port change law: 3:-21");
}

TEST_F(NatDetection, OnlyCompleteAnswersToOwnRequestsCountWhereverTheyComeFrom)
{
    auto& server = site.Add<peers::UdpPort>();
    auto& stranger = site.Add<peers::UdpPort>();
    ASSERT_EQ(Start(server.Address()), 0);
    const BindingRequest binding = peers::ReadBindingRequest(server.datagrams.Take().value());
    const BindingRequest changeIp = peers::ReadBindingRequest(server.datagrams.Take().value());
    const BindingRequest changePort = peers::ReadBindingRequest(server.datagrams.Take().value());
    EXPECT_EQ((std::string{binding.id[0], changeIp.id[0], changePort.id[0]}), Hex("01 02 03"));
    EXPECT_TRUE(changeIp.changeIp && !changeIp.changePort && changePort.changePort && !changePort.changeIp);
    EXPECT_NE(changeIp.from, binding.from);

    // Each of the first three, if it counted, would end in another verdict than "open".
    const auto forged = [](std::string id) { return id.back() ^= 1, id; };
    for (const std::string& answer : {
             peers::BindingAnswer(forged(changeIp.id), {kPublicIp, 9}),
             peers::BindingAnswer(forged(binding.id), {kPublicIp, 9}),
             Hex("0101 000C") + binding.id + Hex("0001 0008 0001 0009 C6336407"),
             peers::BindingAnswer(binding.id, binding.from),
             peers::BindingAnswer(changePort.id, {}),
         })
        stranger.Send(answer, binding.from);
    EXPECT_EQ(reports.Take().value().nat.type, NatTypeCode::Open);
}

TEST_F(NatDetection, AnAnswerThatOvertakesTheFirstCountsOnceTheFirstHasCome)
{
    auto& server = site.Add<peers::UdpPort>();
    ASSERT_EQ(Start(server.Address()), 0);
    const BindingRequest binding = peers::ReadBindingRequest(server.datagrams.Take().value());
    const BindingRequest changeIp = peers::ReadBindingRequest(server.datagrams.Take().value());

    // Until the first answer shows the host's own address, nothing tells an open host from a full cone.
    server.Send(peers::BindingAnswer(changeIp.id, {kPublicIp, 9}), changeIp.from);
    GroundMsRun(ground.get(), [] {});
    server.Send(peers::BindingAnswer(binding.id, binding.from), binding.from);
    EXPECT_EQ(reports.Take().value().nat.type, NatTypeCode::Open);
}

TEST_F(NatDetection, AFailedSendIsReportedOnceAndLeavesNothingBehind)
{
    keepDetector = true;
    const ProcessResources before = CountResources();
    ASSERT_EQ(Start({peers::kLoopback, 0}), 0);
    EXPECT_EQ(reports.Take().value().nat.type, NatTypeCode::Failure);
    EXPECT_EQ(CountResources(), before);

    for (int i = 0; i < 3; ++i)
        Skip(100s);
    EXPECT_EQ(reports.Size(), 0u);
}

TEST_F(NatDetection, AFailedSendInTheLawRoundIsReportedOnceAndLeavesNothingBehind)
{
    if (UnderWine())
        GTEST_SKIP() << "The detector can bind the mapped address there, and so sees no NAT.";
    keepDetector = true;
    auto& server = site.Add<peers::UdpPort>();
    auto& secondAddress = site.Add<peers::UdpPort>();
    const ProcessResources before = CountResources();
    ASSERT_EQ(Start(server.Address()), 0);

    const BindingRequest binding = peers::ReadBindingRequest(server.datagrams.Take().value());
    server.Send(peers::BindingAnswer(binding.id, {kPublicIp, 1000}, secondAddress.Address()), binding.from);
    const BindingRequest changed = peers::ReadBindingRequest(secondAddress.datagrams.Take().value());
    EXPECT_EQ(changed.id[0], 10);
    secondAddress.Send(peers::BindingAnswer(changed.id, {kPublicIp, 1001}), changed.from);

    // The law round asks from a fresh socket, and is told of a second address to which nothing can be sent.
    const auto lawRequest = server.datagrams.TakeIf([&](const peers::Datagram& datagram) {
        const BindingRequest request = peers::ReadBindingRequest(datagram);
        return request.from != binding.from && !request.changeIp && !request.changePort;
    });
    ASSERT_TRUE(lawRequest);
    const BindingRequest law = peers::ReadBindingRequest(*lawRequest);
    server.Send(peers::BindingAnswer(law.id, {kPublicIp, 1002}, {peers::kLoopback, 0}), law.from);

    const Report report = reports.Take().value();
    EXPECT_EQ(report.nat.type, NatTypeCode::Symmetric);
    EXPECT_EQ(report.nat.law, PortChangeLaw::Failure);
    EXPECT_EQ(CountResources(), before);
    server.TakeAll();
    for (int i = 0; i < 3; ++i)
        Skip(100s);
    EXPECT_EQ(reports.Size(), 0u);
    EXPECT_THAT(server.TakeAll(), testing::IsEmpty());
}

TEST_F(NatDetection, ASilentServerIsAskedEightyTimesMoreBeforeBlockedIsReported)
{
    auto& server = site.Add<peers::MappingServer>();
    const auto silence = [](const BindingRequest&) { return std::nullopt; };
    server.On(silence);
    ASSERT_EQ(Start(peers::kMappingAddress), 0);
    for (int retry = 0; retry < 80; ++retry) {
        Skip(3s);
        Skip(99s);
    }
    EXPECT_EQ(reports.Size(), 0u);
    SkipTime(3s);
    EXPECT_EQ(reports.Take().value().nat.type, NatTypeCode::Blocked);

    ASSERT_EQ(Start(peers::kMappingAddress), 0);
    Skip(3s);
    server.On(nullptr);
    SkipTime(99s);
    EXPECT_NE(reports.Take().value().nat.type, NatTypeCode::Blocked);
}

} // namespace

#include "session/nat/RoutesFixture.h"

#include "runtime/Bytes.h"
#include "support/Process.h"

namespace {

using peers::BindingRequest;
using peers::NatInfo;

class Mapping : public RoutesFixture {
protected:
    /// The mapping server is `deafDevice`, played by hand.
    void UseHandPlayedServer()
    {
        OnLoop([&] { SetMappingSvrAddr(deafDevice.Address()); });
    }

    void DetectNat()
    {
        ASSERT_EQ(GlbUdpMgr::StartNatTypeDetect(), 0);
        ASSERT_TRUE(WaitFor([] { return GlbUdpMgr::GetNatInfo().type != NatTypeCode::Unknown; }));
    }

    /// The next description, with the local port replaced by FFFF.
    std::string NextDescription()
    {
        std::string bytes = Sent(peers::kNatInfo).payload;
        const std::string port = bytes.substr(8, 2);
        for (std::size_t at = 8; at < bytes.size(); at += 8) {
            if (bytes.substr(at, 2) == port)
                bytes.replace(at, 2, Hex("FFFF"));
        }
        return ToHex(bytes);
    }
};

TEST_F(Mapping, TheDescriptionWaitsForTheBuildAndReusesAFreshMapping)
{
    OpenCloud();
    Drain(mapping.requests.Take().value().from);
    EXPECT_EQ(sent.Size(), 0u);
    Build();
    EXPECT_EQ(sent.Items().at(0).timeout, 20s);
    EXPECT_EQ(NextDescription(), ToHex(Hex("07000000 00000000  FFFF 0000 0302010A  FFFF 0000 0302010A"
                                           "3412 0000 076433C6  3412 0000 076433C6")));

    mapping.On([](const BindingRequest&) { return Endpoint{1, 2}; });
    Skip(21s);
    OnLoop([&] { session->Routes().OnSessionBuilt(); });
    EXPECT_EQ(NatInfo::Parse(Sent(peers::kNatInfo).payload).mapped, (Endpoint{1, 2}));
}

TEST_F(Mapping, OnlyTheServersAnswerToAnOwnRequestCounts)
{
    UseHandPlayedServer();
    Open();
    const BindingRequest request = peers::ReadBindingRequest(deafDevice.datagrams.Take().value());
    EXPECT_TRUE(request.id[0] == 1 && !request.changeIp && !request.changePort);
    std::string forgedId = request.id;
    forgedId.back() ^= 1;

    bystander.Send(peers::BindingAnswer(request.id, {1, 1}), request.from);
    deafDevice.Send(peers::BindingAnswer(forgedId, {2, 2}), request.from);
    deafDevice.Send(Hex("0111 0008") + request.id + Hex("0009 0004 0000 05 00"), request.from);
    deafDevice.Send("neither STUN nor a probe", request.from);
    const auto key = ByteReader(request.id).Big<std::uint32_t>();
    const std::string xored =
        ByteWriter().Big<std::uint16_t>(kOwnPublic.port ^ key >> 16).Big<std::uint32_t>(kOwnPublic.ip ^ key).Take();
    deafDevice.Send(Hex("0101 000C") + request.id + Hex("8020 0008 0001") + xored, request.from);

    EXPECT_EQ(NatInfo::Parse(Sent(peers::kNatInfo).payload).mapped, kOwnPublic);
}

TEST_F(Mapping, AfterThirtyOneRequestsTheDescriptionGoesOutWithoutAPublicAddress)
{
    UseHandPlayedServer();
    Open();
    Skip(700ms, 20);
    EXPECT_EQ(sent.Size(), 0u);
    Skip(700ms, 20);
    EXPECT_EQ(NatInfo::Parse(Sent(peers::kNatInfo).payload).mapped, Endpoint{});
    EXPECT_EQ(deafDevice.TakeAll().size(), 31u);
}

TEST_F(Mapping, ASymmetricNatsDescriptionCarriesItsLawUntilTheReset)
{
    if (UnderWine())
        GTEST_SKIP() << "The detector can bind the mapped address there, and so sees no NAT.";
    std::map<std::pair<std::uint16_t, bool>, Endpoint> flows;
    mapping.On([&](const BindingRequest& request) -> std::optional<Endpoint> {
        if (request.changeIp || request.changePort)
            return std::nullopt;
        const Endpoint next{kOwnPublic.ip, static_cast<std::uint16_t>(0x1020 - 5 * flows.size())};
        return flows.try_emplace({request.from.port, request.atSecondAddress}, next).first->second;
    });
    DetectNat();
    Open();
    EXPECT_EQ(NextDescription(), ToHex(Hex("07000000 07000000  FFFF 0300 0302010A  FFFF 0500 0302010A"
                                           "0C10 0000 076433C6  0C10 0000 076433C6")));

    MapTo(kOwnPublic);
    EXPECT_EQ(GlbUdpMgr::ResetNatInfo(), 0);
    Open();
    EXPECT_EQ(NatInfo::Parse(Sent(peers::kNatInfo).payload).natType, 0u);
}

TEST_F(Mapping, ANatThatChangesOnlyTheAddressNeedsNoMappingAndOffersTheAddressThatWorkedBefore)
{
    if (UnderWine())
        GTEST_SKIP() << "The detector can bind the mapped address there, and so sees no NAT.";
    mapping.On([](const BindingRequest& request) -> std::optional<Endpoint> {
        if (request.changeIp || request.changePort)
            return std::nullopt;
        return Endpoint{request.atSecondAddress ? 0xC6336402 : 0xC6336401, request.from.port};
    });
    DetectNat();
    mapping.On([](const BindingRequest&) { return std::nullopt; });
    Open();
    EXPECT_EQ(NextDescription().substr(3 * 24), "FF FF 01 00 01 64 33 C6 FF FF 00 00 02 64 33 C6");

    Open();
    device.Send(Hex("096433C6") + Ack().substr(4), Exchange(device));
    ASSERT_TRUE(Reported("p2p_status"));
    Open();
    Exchange(deafDevice);
    Skip(100ms, 1530);
    Skip(10s);
    const std::string second = Sent(peers::kPunchAgain).payload;
    EXPECT_EQ(NatInfo::Parse(second, 0).mapped.ip, 0xC6336409);
    EXPECT_EQ(NatInfo::Parse(second, 1).mapped.ip, 0xC6336401);
}

TEST_F(Mapping, ANewDetectionAndTheResetEndTheDetectionThatRuns)
{
    UseHandPlayedServer();
    const ProcessResources idle = CountResources();
    ASSERT_EQ(GlbUdpMgr::StartNatTypeDetect(), 0);
    const ProcessResources detecting = CountResources();
    ASSERT_EQ(GlbUdpMgr::StartNatTypeDetect(), 0);
    EXPECT_EQ(CountResources(), detecting);
    GlbUdpMgr::ResetNatInfo();
    EXPECT_EQ(CountResources(), idle);
}

} // namespace

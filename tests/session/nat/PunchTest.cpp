#include "session/nat/RoutesFixture.h"

namespace {

using peers::Datagram;
using peers::NatInfo;

class Punching : public RoutesFixture {
protected:
    /// Both rounds of a short schedule, unanswered.
    void SkipBothRounds()
    {
        SkipRound();
        Skip(10s);
        SkipRound();
    }

    /// Where the NAT keeps ports, two lost rounds lead to a second socket. Returns the description that names it.
    SentMessage ChangeMethod()
    {
        mapping.On(nullptr);
        Open();
        Exchange(deafDevice);
        SkipBothRounds();
        Sent(peers::kPunchAgain);
        return Sent(peers::kNatInfo);
    }

    /// Returns once a mapping request sent before has been answered, and the answer has been taken in. Each loop
    /// takes in what was ready when it began one pass by the next pass.
    void Settle()
    {
        for (int pass = 0; pass < 2; ++pass)
            site.Run([] {});
        for (int pass = 0; pass < 2; ++pass)
            OnLoop([] {});
    }

    static bool IsTaken(std::uint16_t port) { return !BindSockPort(UniqueSocket(UDPOpen()).Get(), port); }
};

TEST_F(Punching, TwoRoundsOfProbesGoToBothAddressesAndThenAFreshSocketTriesAgain)
{
    auto& local = site.Add<peers::UdpPort>(Endpoint{peers::kLoopback, 0x5001});
    auto& mapped = site.Add<peers::UdpPort>(Endpoint{peers::kLoopback + 1, 0x5002});
    Open();
    const SentMessage first = Sent(peers::kNatInfo);
    Answer(first, 0x2002,
           Hex("09000000 06000000  0150 0000 0100007F  0150 0000 0100007F"
               "0250 0000 0200007F  0250 0000 0200007F"));
    Skip(1ms, 30);

    // A probe to the local address names the public address that was aimed at last: none at first.
    const std::string aimed = Hex("0200007F 02500000 00000000 01010000 09000000 07000000");
    const std::vector<Datagram> atLocal = local.TakeAll();
    const std::vector<Datagram> atMapped = mapped.TakeAll();
    ASSERT_EQ(atLocal.size(), 21u);
    ASSERT_EQ(atMapped.size(), 21u);
    EXPECT_EQ(atLocal[0].bytes, std::string(8, '\0') + aimed.substr(8));
    EXPECT_EQ(atLocal[1].bytes, aimed);
    EXPECT_EQ(atMapped[0].bytes, aimed);
    EXPECT_EQ(atMapped[0].from.port, SocketOf(first).port);
    EXPECT_EQ(sent.Size(), 0u);

    Skip(10s);
    const SentMessage again = Sent(peers::kPunchAgain);
    EXPECT_EQ(again.payload, first.payload);
    EXPECT_EQ(again.nReqNum, 0u);
    Skip(1ms, 30);
    EXPECT_EQ(mapped.TakeAll().size(), 21u);

    Skip(10s);
    EXPECT_FALSE(IsTaken(SocketOf(first).port));
    Skip(5s);
    EXPECT_EQ(sent.Size(), 0u);
    Skip(9s);
    Punch();
    EXPECT_THAT(TakeEvents(), testing::ElementsAre(testing::HasSubstr(R"("type":"nat_info")")));
}

TEST_F(Punching, ADevicesProbeIsSentBackWhateverItsMission)
{
    Open();
    bystander.Send(Hex("01020304 05060708 090A0B0C 00010000 11121314 15161718"), SocketOf(Sent(peers::kNatInfo)));
    EXPECT_EQ(bystander.datagrams.Take().value().bytes, Hex("01020304 05060708 090A0B0C 01010000 11121314 15161718"));
}

TEST_F(Punching, AnAcknowledgementCountsOnlyOncePunchingHasStartedAndForThisDevice)
{
    Open();
    const SentMessage description = Sent(peers::kNatInfo);
    const Endpoint socket = SocketOf(description);
    deafDevice.Send(Ack(), socket);
    Drain(socket);
    Answer(description, 0x2002, Described(device, device));
    deafDevice.Send(Ack().replace(16, 1, "\x08"), socket);
    deafDevice.Send(Ack() + '\0', socket);
    Drain(socket);
    EXPECT_EQ(RouteOf(ConnType::Udt).sock, -1);

    // It is still welcome in the pause after the second round.
    SkipBothRounds();
    device.Send(Ack(), socket);
    ASSERT_TRUE(Reported("p2p_status"));
    EXPECT_EQ(RouteOf(ConnType::Udt).port, device.Address().port);
}

TEST_F(Punching, OnlyThePunchedPeerKeepsThePathAlive)
{
    Open();
    const Endpoint socket = Punch();
    device.TakeAll();
    const auto beat = [&](const peers::UdpPort& answerer, int times) {
        for (int i = 0; i < times; ++i) {
            Skip(10s);
            answerer.Send(Ack(), socket);
            Drain(socket);
        }
    };
    const auto isHeartbeat = [](const Datagram& datagram) {
        return datagram.bytes.size() == 24 && datagram.bytes.substr(12) == Hex("01010000 09000000 07000000");
    };

    beat(device, 12);
    const std::vector<Datagram> received = device.TakeAll();
    EXPECT_EQ(std::count_if(received.begin(), received.end(), isHeartbeat), 12);
    beat(deafDevice, 9);
    EXPECT_EQ(Best(), ConnType::Udt);
    Skip(11s);
    EXPECT_EQ(Best(), ConnType::Relay);

    Skip(14s);
    EXPECT_NE(Punch(), socket);
    EXPECT_EQ(Best(), ConnType::Udt);
}

TEST_F(Punching, TheChangedMethodSucceedsOnItsSecondSocket)
{
    const SentMessage changed = ChangeMethod();
    const Endpoint second{peers::kLoopback, 50010};
    EXPECT_EQ(NatInfo::Parse(changed.payload, 0).mapped, SocketOf(changed));
    EXPECT_EQ(NatInfo::Parse(changed.payload, 1).mapped, second);

    // The whole try lasts 20 ms, so the acknowledgement has to be there as it starts.
    OnLoop([&] {
        Answer(changed, 0x2002, Described(deafDevice, device));
        device.Send(Ack(), second);
    });
    EXPECT_EQ(Sent(peers::kPunchAgain).payload, changed.payload);
    EXPECT_EQ(device.datagrams.Take().value().from, second);
    ASSERT_TRUE(Reported(R"("connType":4)"));
    Endpoint local;
    GetSockLocalAddr(RouteOf(ConnType::Udt).sock, local);
    EXPECT_EQ(local.port, second.port);
}

TEST_F(Punching, TheChangedMethodTakesAnyPortWhenItsOwnIsInUseAndGivesItBack)
{
    site.Add<peers::UdpPort>(Endpoint{0, 50010});
    const SentMessage changed = ChangeMethod();
    const std::uint16_t port = NatInfo::Parse(changed.payload, 1).mapped.port;
    EXPECT_TRUE(port != 50010 && IsTaken(port));

    Answer(changed, 0x2002, Described(deafDevice, bystander));
    Skip(1ms, 30);
    EXPECT_EQ(bystander.TakeAll().size(), 21u);
    EXPECT_FALSE(IsTaken(port));
}

TEST_F(Punching, TheCoolDownGrowsAndTheTwelfthRePunchIsRefused)
{
    Open();
    for (int count = 0; count < 11; ++count) {
        TimeOut(Sent(peers::kNatInfo));
        Skip(std::chrono::seconds(9 + 2 * count));
        Settle();
        ASSERT_EQ(sent.Size(), 0u) << count;
        Skip(5s);
    }
    const SentMessage last = Sent(peers::kNatInfo);
    TimeOut(last);
    Skip(100s);
    Drain(SocketOf(last));
    EXPECT_EQ(sent.Size(), 0u);
}

TEST_F(Punching, ALongScheduleEarnsTheLongCoolDown)
{
    Open();
    const NatInfo random{kDeviceLoginId, peers::kNatSymmetric, peers::kPortsRandom, 0, deafDevice.Address(), {1, 1}};
    Answer(Sent(peers::kNatInfo), 0x2002, random.Bytes());
    for (int round = 0; round < 2; ++round) {
        Skip(200ms, 100);
        Skip(10s);
    }
    EXPECT_EQ(deafDevice.TakeAll().size(), 202u);
    Sent(peers::kPunchAgain);

    mapping.On([](const peers::BindingRequest&) { return std::nullopt; });
    const std::size_t requests = mapping.requests.Size();
    Skip(39s);
    Settle();
    bystander.TakeAll();
    EXPECT_EQ(mapping.requests.Size(), requests);
    Skip(10s);
    EXPECT_TRUE(WaitFor([&] { return mapping.requests.Size() > requests; }));
}

} // namespace

#include "runtime/sct/SctFixture.h"

using testing::IsEmpty;

TEST_F(SctByHand, WhatIsNotTheTransportsReachesTheHookByteForByte)
{
    Listen();
    Connect();
    const std::string request = Handshake("00000000", "00000001", "00000000");
    const auto changed = [](std::string bytes, std::size_t at, const char* hex) {
        return bytes.replace(at, Hex(hex).size(), Hex(hex));
    };
    const std::vector<std::string> foreign = {
        std::string(15, '\x80'),
        Hex("0101 0000 0123456789ABCDEF 0123456789ABCDEF"),
        std::string(2040, 'b'),
        Control("8008", "0102030405"),
        changed(Control("8002"), 12, "7FFFFFFF"),
        request.substr(0, 63),
        request + "!",
        changed(request, 4, "00000001"),
        changed(request, 8, "00000001"),
        changed(request, 12, "7FFFFFFF"),
        changed(request, 16, "00000005"),
        changed(request, 20, "00000002"),
        changed(request, 24, "00000000"),
        changed(request, 40, "80000001"),
        Control("8005") + "!",
        changed(Control("8005"), 4, "00000001"),
        changed(Control("8005"), 12, "00000000"),
    };
    m_peer.Send(std::string(2041, 'B'));
    m_peer.Send("");
    m_peer.Send(changed(Control("8005"), 12, "7FFFFFFF"));
    for (const std::string& datagram : foreign)
        m_peer.Send(datagram);
    Settle();
    EXPECT_EQ(m_foreign.Items(), foreign);

    HandPeer(m_port.address).Send(Data(0, "forged"));
    m_peer.Send(Data(0, "true"));
    EXPECT_EQ(m_reads.Take(), "true");
    EXPECT_EQ(m_foreign.Items().back(), Data(0, "forged"));
    EXPECT_THAT(m_events.Items(), IsEmpty());
}

TEST_F(SctByHand, ReadingGoesOnAfterASendHasBounced)
{
    Open();
    const std::uint16_t closedPort = BoundSocket(UDPOpen()).address.port;
    ASSERT_EQ(SctConnect(m_sock.get(), "127.0.0.1", closedPort), 0);
    for (int i = 0; i < 3; ++i) {
        Skip(500ms);
        Settle();
    }
}

TEST_F(SctByHand, TheHookLearnsTheSenderAndMayCloseThePort)
{
    m_onForeign = [&](Endpoint from) {
        EXPECT_EQ(from, m_peer.Address());
        m_listener.reset();
    };
    GroundMsRun(m_ground.get(), [&] { Listen(); });
    Settle();
    EXPECT_TRUE(PortIsFree());
}

TEST_F(SctByHand, ClientsWithoutABoundSocketShareThePortWhichLastsUntilTheLastIsGone)
{
    Listen();
    std::vector<Owned<SctSock, SctClose>> clients;
    std::vector<std::string> ids;
    for (const MsSocket sock : {MsSocket{0}, UDPOpen()}) {
        // Sizes out of bounds: the MSS becomes 1442, the buffer 16 such packets.
        SctSock* client = clients.emplace_back(SctClientOpen({m_ground.get(), sock, {100, 1024, 1024}})).get();
        ASSERT_TRUE(client);
        SctSetCb(client, nullptr, nullptr, OnEvent, this);
        HandPeer peer(m_port.address);
        SctConnect(client, "127.0.0.1", peer.Address().port);
        const std::string request = peer.Await("8000");
        EXPECT_EQ(request.substr(28, 8), Hex("000005A2 00000010"));
        m_id = ids.emplace_back(WordOf(request, 10));
        peer.Send(Control("8005"));
        peer.Await("8005");
    }
    EXPECT_NE(ids[0], ids[1]);

    m_listener.reset();
    while (!clients.empty()) {
        EXPECT_FALSE(PortIsFree());
        clients.pop_back();
        Skip(30s);
    }
    EXPECT_TRUE(PortIsFree());
}

TEST_F(SctByHand, RefusesOpensThatCannotWork)
{
    const UniqueSocket unbound(UDPOpen());
    GroundMs* ground = m_ground.get();
    EXPECT_FALSE(SctClientOpen({nullptr, m_portSocket, kSizes}));
    EXPECT_FALSE(SctClientOpen({ground, -1, kSizes}));
    EXPECT_FALSE(SctClientOpen({ground, 0, kSizes})) << "there is no port to share";
    EXPECT_FALSE(SctServerOpen({ground, unbound.Get(), OnAccept, 1, kSizes}));
    EXPECT_FALSE(SctServerOpen({ground, m_portSocket, nullptr, 1, kSizes}));
    Listen();
    EXPECT_FALSE(SctClientOpen({GroundMsPtr(GroundMsInit("Other")).get(), m_portSocket, kSizes}));
}

TEST_F(SctByHand, ASecondListenGetsThePortAgainAndTheFirstCloseEndsTheListening)
{
    Listen();
    SctPort* again = SctServerOpen({m_ground.get(), m_portSocket, OnAccept, 1, kSizes, this});
    ASSERT_EQ(again, m_listener.get());
    SctListenClose(again);
    const std::string request = Handshake("00000000", "00000001", "00000000");
    m_peer.Send(request);
    Settle();
    EXPECT_THAT(m_foreign.Items(), testing::ElementsAre(request));
    EXPECT_FALSE(PortIsFree()) << "one handle is still open";
    m_listener.reset();
    EXPECT_TRUE(PortIsFree());
}

TEST_F(SctByHand, APortWithoutBacklogLeavesHandshakesToTheHook)
{
    Listen(0);
    const std::string request = Handshake("00000000", "00000001", "00000000");
    m_peer.Send(request);
    Settle();
    EXPECT_THAT(m_foreign.Items(), testing::ElementsAre(request));
    EXPECT_THAT(m_peer.Arrived(), IsEmpty());
    m_listener.reset();
    EXPECT_TRUE(PortIsFree());
}

TEST_F(SctByHand, CleanupReleasesPortsInUseAndLeavesTheirHandlesSafe)
{
    Listen();
    Connect();
    m_sock.reset();
    Open();
    SctSetTimeouts(m_sock.get(), 1s, 1s);
    EXPECT_EQ(SctUnitedCleanup(), 0);
    EXPECT_TRUE(PortIsFree());
    EXPECT_EQ(SctUnitedCleanup(), -1);
    EXPECT_EQ(SctWrite(m_sock.get(), "x", 1), -1);

    m_sock.reset(SctClientOpen({m_ground.get(), UDPOpen(), kSizes}));
    EXPECT_TRUE(m_sock) << "the transport starts afresh";
}

TEST_F(SctByHand, AnAdoptedPortOutlivesCleanupButNotItsGround)
{
    Connect();
    GroundMsRun(m_ground.get(), [&] { EXPECT_EQ(SctAdoptPort(m_portSocket, OnForeign, this), 0); });
    m_sock.reset();
    SctUnitedCleanup();
    Settle();
    m_ground = GroundMsPtr(GroundMsInit("Next"));
    EXPECT_TRUE(PortIsFree());
}

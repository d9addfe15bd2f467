#include "runtime/TcpFixture.h"

#include <event2/buffer.h>

TEST_F(TcpSession, ReadsByWatermarkHoweverTheBytesArrive)
{
    const std::string large(100'000, 'L');
    ConnectToPeer({4, 6, 5, large.size(), 3});
    PeerSends("headbody..pa");
    EXPECT_EQ(m_messages.Take(), "head");
    EXPECT_EQ(m_messages.Take(), "body..");
    PeerSends("rts" + large + "end");
    m_peer.Reset();
    EXPECT_EQ(m_events.Take(), kMsEventEof);
    EXPECT_EQ(m_messages.Items(), (std::vector<std::string>{"parts", large, "end"}));
}

TEST_F(TcpSession, IsSilentUntilTheReaderAsks)
{
    ConnectToPeer({});
    PeerSends("early");
    ASSERT_TRUE(WaitFor([&] {
        return GroundMsCall(m_ground.get(), 0, [&] { return evbuffer_get_length(ClientMsGetInput(m_ms.get())); }) == 5;
    }));
    EXPECT_EQ(m_messages.Size(), 0U);
    OnLoop([&] {
        m_sizes = {5};
        ClientMsSetWatermark(m_ms.get(), kMsRead, 5, 8192);
    });
    EXPECT_EQ(m_messages.Take(), "early");
}

TEST_F(TcpSession, TimesOutOnlyAfterSilenceAndStaysOpen)
{
    ConnectToPeer({1, 1});
    EXPECT_TRUE(QuietAfter(60s));
    PeerSends("a");
    EXPECT_EQ(m_messages.Take(), "a");
    EXPECT_TRUE(QuietAfter(60s));
    SkipTime(41s);
    EXPECT_EQ(m_events.Take(), kMsEventReadTimeout);
    PeerSends("b");
    EXPECT_EQ(m_messages.Take(), "b");
}

TEST_F(TcpSession, AHeldStreamLosesNothingAndDoesNotTimeOut)
{
    m_afterMessage = [&] {
        if (m_sizes.size() == 2)
            ClientMsHoldReading(m_ms.get());
    };
    ConnectToPeer({1, 1, 1});
    PeerSends("abc");
    m_peer.Reset();
    EXPECT_EQ(m_messages.Take(), "a");
    EXPECT_TRUE(QuietAfter(1000s));
    EXPECT_EQ(m_messages.Size(), 0U);
    OnLoop([&] { ClientMsEnable(m_ms.get(), kMsRead); });
    EXPECT_EQ(m_events.Take(), kMsEventEof);
    EXPECT_EQ(m_messages.Items(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(TcpSession, FreedInItsCallbackItSendsItsLastWriteAndCallsNoMore)
{
    m_afterMessage = [&] {
        const MsIoVec pieces[] = {{"good", 4}, {"bye", 3}};
        EXPECT_EQ(ClientMsWriteV(m_ms.get(), pieces, 2), 0);
        m_ms.reset();
    };
    ConnectToPeer({1, 1});
    PeerSends("ab");
    std::string last(8, '\0');
    EXPECT_FALSE(RecvAll(m_peer.Get(), last.data(), last.size()));
    EXPECT_STREQ(last.c_str(), "goodbye");
    EXPECT_TRUE(QuietAfter(1000s));
    EXPECT_EQ(m_messages.Size(), 1U);
}

TEST_F(TcpSession, AFailedConnectIsOneLaterEvent)
{
    const Endpoint refused = BoundSocket(TCPOpen()).address;
    const Endpoint unreachableAtOnce{0xFFFFFFFF, 80};
    for (const Endpoint to : {refused, unreachableAtOnce}) {
        Connect(to);
        EXPECT_NE(m_events.Take().value_or(0) & kMsEventError, 0);
        EXPECT_TRUE(QuietAfter(1000s));
    }
    OnLoop([&] { EXPECT_EQ(ClientMsConnectFamily(m_ms.get(), "::1", 80, kMsFamilyIPv6), -1); });
}

TEST_F(TcpSession, AListenerHandsOverItsConnections)
{
    const ServerMsAcceptCb greet = [](ServerMs*, ClientMs* accepted, Endpoint peer, void*) {
        EXPECT_EQ(peer.ip, kLoopback);
        ClientMsWrite(ClientMsPtr(accepted).get(), "hello", 5);
    };
    BoundSocket bound(TCPOpen());
    const BoundSocket unfit(UDPOpen());
    ServerMsPtr server;
    OnLoop([&] {
        EXPECT_EQ(ServerMsNew(m_ground.get(), greet, nullptr, nullptr, 8, unfit.sock.Get(), ClientMsTcp), nullptr);
        server.reset(ServerMsNew(m_ground.get(), greet, nullptr, nullptr, 8, bound.sock.Release(), ClientMsTcp));
    });
    Connect(bound.address, {5});
    EXPECT_EQ(m_messages.Take(), "hello");
}

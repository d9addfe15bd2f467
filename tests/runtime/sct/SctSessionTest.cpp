#include "runtime/sct/SctSessionFixture.h"
#include "support/UdpForwarder.h"

#include <event2/buffer.h>

#include <random>

TEST_F(SctSession, SeveralConnectionsOnOnePortCarryTheirOwnBytesBothWays)
{
    const std::string served = peers::Pattern(0, 150'000);
    const Endpoint server = Serve(served);
    std::vector<StreamEnd*> accepted;
    for (int i = 1; i <= 3; ++i) {
        Connect(server, peers::Pattern(i, 100'000));
        accepted.push_back(m_accepted.Take().value());
    }
    m_server.reset();

    int i = 0;
    for (StreamEnd& client : m_clients) {
        StreamEnd& other = *accepted[i++];
        EXPECT_TRUE(client.Receives(served));
        EXPECT_TRUE(other.Receives(peers::Pattern(i, 100'000)));
        client.ms.reset();
        EXPECT_EQ(other.events.Take(), kMsEventError);
    }
}

TEST_F(SctSession, CrossesALossyPath)
{
    const std::string served = peers::Pattern(0, 100'000);
    const UdpForwarder path(Serve(served), 2ms,
                            [random = std::mt19937()](std::string_view, bool) mutable { return random() % 10 != 0; });
    StreamEnd& client = Connect(path.Address(), "");
    EXPECT_TRUE(SkipUntil([&] { return client.receivedCount == served.size(); }, 5min, 10ms));
    EXPECT_TRUE(client.Receives(served));
}

TEST_F(SctSession, AHeldStreamStopsThePeerLosesNothingAndOutlastsEveryTimeout)
{
    const std::string served = peers::Pattern(0, 300'000);
    StreamEnd& client = Connect(Serve(served), "", [](ClientMs* ms) {
        ClientMsSetTimeouts(ms, 20s);
        ClientMsHoldReading(ms);
    });
    StreamEnd& sender = *m_accepted.Take().value();
    const auto unsent = [&] { return GroundMsCall(m_serverGround.get(), 0, [&] { return sender.unsent.size(); }); };
    ASSERT_TRUE(WaitFor([&] { return unsent() <= 200'000; }));

    // Each step waits for both loops, so that neither misses the other's keep-alives.
    for (auto held = 0s; held < 3min; ++held) {
        SkipTime(1s);
        GroundMsRun(m_clientGround.get(), [] {});
        ASSERT_GE(unsent(), 100'000U);
    }
    EXPECT_EQ(client.receivedCount, 0U);

    GroundMsRun(m_clientGround.get(), [&] {
        ClientMsSetTimeouts(client.ms.get(), 10min);
        ClientMsEnable(client.ms.get(), kMsRead);
    });
    EXPECT_TRUE(SkipUntil([&] { return client.receivedCount == served.size(); }, 5min, 20ms));
    EXPECT_TRUE(client.Receives(served));
    EXPECT_EQ(client.events.Size() + sender.events.Size(), 0U);
}

TEST_F(SctSession, IsSilentUntilTheReaderAsks)
{
    const Endpoint server = Serve("early");
    GroundMs* ground = m_clientGround.get();
    std::atomic<int> calls{0};
    ClientMsPtr ms;
    GroundMsRun(ground, [&] {
        ms.reset(ClientMsNewSSL(ground, UDPOpen(), ClientMsUdt));
        const auto count = [](ClientMs*, void* counter) { ++*static_cast<std::atomic<int>*>(counter); };
        ClientMsSetCb(
            ms.get(), count, nullptr, [](ClientMs*, short, void*) {}, &calls);
        ClientMsConnect(ms.get(), "127.0.0.1", server.port);
    });
    ASSERT_TRUE(WaitFor(
        [&] { return GroundMsCall(ground, 0, [&] { return evbuffer_get_length(ClientMsGetInput(ms.get())); }) == 5; }));
    GroundMsRun(ground, [&] {
        EXPECT_EQ(calls, 0);
        ClientMsSetWatermark(ms.get(), kMsRead, 5, 8192);
    });
    EXPECT_TRUE(WaitFor([&] { return calls == 1; }));
}

#include "runtime/sct/SctFixture.h"

#include <event2/buffer.h>

using testing::ElementsAre;
using testing::IsEmpty;

TEST_F(SctByHand, OptionsAndConnectNeedAnEventCallback)
{
    m_sock.reset(SctClientOpen({m_ground.get(), PortSocket(), kSizes}));
    SctSetCb(m_sock.get(), OnRead, nullptr, nullptr, this);
    EXPECT_EQ(SctSetTimeouts(m_sock.get(), 1s, 1s), -1);
    EXPECT_EQ(SctSetWatermark(m_sock.get(), kMsRead, 1, 1), -1);
    EXPECT_EQ(SctConnect(m_sock.get(), "127.0.0.1", 9), -1);
    char byte = 0;
    SctEnable(m_sock.get(), kMsRead);
    SctEnable(m_sock.get(), kMsWrite);
    EXPECT_EQ(SctRead(m_sock.get(), &byte, 1), 0U);
    m_sock.reset();
    EXPECT_TRUE(PortIsFree());
}

TEST_F(SctByHand, TheReaderIsCalledForEachPortionItAskedFor)
{
    m_nReadSize = 12;
    Connect();
    SctSetWatermark(m_sock.get(), kMsRead, 12, 100);
    m_peer.Send(Data(0, "first-twelvesecond-dozen6 more"));
    Settle();
    EXPECT_THAT(m_reads.Items(), ElementsAre("first-twelve", "second-dozen"));
    m_peer.Send(Data(2, " bytes"));
    m_peer.Send(Data(1, ""));
    Settle();
    EXPECT_EQ(m_reads.Items().back(), "6 more bytes");
}

TEST_F(SctByHand, AWriteIsTakenWholeBelowTheHighWatermarkAndRefusedAtIt)
{
    Connect();
    SctDisable(m_sock.get(), kMsWrite);
    const std::string bytes(100 * 1024, 'w');
    EXPECT_EQ(SctWrite(m_sock.get(), bytes.data(), 0), -1);
    EXPECT_EQ(SctWrite(m_sock.get(), bytes.data(), 0xFFFF), 0);
    EXPECT_EQ(SctWrite(m_sock.get(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(SctWrite(m_sock.get(), bytes.data(), 1), -1);
    const auto queued = [&] {
        return GroundMsCall(m_ground.get(), 0, [&] { return evbuffer_get_length(SctGetOutput(m_sock.get())); });
    };
    EXPECT_EQ(queued(), 0xFFFF + bytes.size());
    SctEnable(m_sock.get(), kMsWrite);
    EXPECT_EQ(queued(), bytes.size()) << "the first message fills the send buffer";
}

TEST_F(SctByHand, TimeoutsFireOnceAfterTheLastMovementAndLeaveTheConnectionUp)
{
    Connect();
    SctSetTimeouts(m_sock.get(), 12s, 20s);
    Skip(6s);
    m_peer.Send(Data(0, "a"));
    EXPECT_EQ(m_reads.Take(), "a");
    SctWrite(m_sock.get(), "x", 1);
    Skip(7s);
    EXPECT_THAT(m_events.Items(), IsEmpty());
    Skip(8s);
    EXPECT_THAT(m_events.Items(), ElementsAre(kMsEventReadTimeout));
    Skip(15s);
    EXPECT_THAT(m_events.Items(), ElementsAre(kMsEventReadTimeout, kMsEventWriteTimeout));
    m_peer.Send(Data(1, "b"));
    EXPECT_EQ(m_reads.Take(), "b");
}

TEST_F(SctByHand, TheReadTimeoutRestsWhileReadingIsDisabled)
{
    Connect();
    SctSetTimeouts(m_sock.get(), 10s, kMsNoTimeout);
    SctDisable(m_sock.get(), kMsRead);
    Skip(20s);
    SctEnable(m_sock.get(), kMsRead);
    Skip(5s);
    EXPECT_THAT(m_events.Items(), IsEmpty());
    Skip(5s);
    EXPECT_EQ(m_events.Take(), kMsEventReadTimeout);
}

TEST_F(SctByHand, AShutdownWaitsBehindTheBytesOfAPausedReader)
{
    m_nReadSize = 2;
    m_afterRead = [&] { SctDisable(m_sock.get(), kMsRead); };
    Connect();
    SctSetWatermark(m_sock.get(), kMsRead, 2, 2);
    for (const std::string& datagram : {Data(0, "ab"), Data(1, "cd"), Data(2, "ef"), Data(3, "g"), Control("8005")})
        m_peer.Send(datagram);
    Settle();
    for (const char* expected : {"ab", "cd", "ef"}) {
        EXPECT_EQ(m_reads.Take(), expected);
        Skip(100s);
        EXPECT_EQ(m_reads.Size() + m_events.Size(), 0U);
        SctEnable(m_sock.get(), kMsRead);
    }
    EXPECT_EQ(m_events.Take(), kMsEventError);
}

TEST_F(SctByHand, ClosedInItsReadCallbackAConnectionCallsNoMore)
{
    m_nReadSize = 1;
    Listen();
    Connect();
    GroundMsRun(m_ground.get(), [&] { m_afterRead = [&] { m_sock.reset(); }; });
    m_peer.Send(Data(0, "ab"));
    m_peer.Send(Control("8005"));
    Settle();
    EXPECT_THAT(m_reads.Items(), ElementsAre("a"));
    EXPECT_THAT(m_events.Items(), IsEmpty());
}

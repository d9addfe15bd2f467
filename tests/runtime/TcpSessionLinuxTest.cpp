#include "runtime/TcpFixture.h"

#include <fcntl.h>

#include <thread>

TEST_F(TcpSession, AConnectThatHangsEndsWithTheReadTimeout)
{
    // The private network routes this address into loopback, where nobody answers for it.
    Connect({MsIPv4StrToInt("192.0.2.1"), 80});
    OnLoop([&] { EXPECT_EQ(fcntl(ClientMsGetFd(m_ms.get()), F_GETFD), FD_CLOEXEC); });
    SkipTime(101s);
    EXPECT_EQ(m_events.Take(), kMsEventReadTimeout);
}

TEST_F(TcpSession, WritingToAClosedPeerRaisesNoSignal)
{
    ConnectToPeer({});
    OnLoop([&] { ClientMsHoldReading(m_ms.get()); });
    m_peer.Reset();
    EXPECT_TRUE(WaitFor([&] {
        OnLoop([&] { ClientMsWrite(m_ms.get(), "x", 1); });
        return m_events.Size() > 0;
    }));
}

TEST_F(TcpSession, AFullInputThatNobodyAsksForLetsTheLoopRest)
{
    ConnectToPeer({});
    PeerSends(std::string(kMsDefaultHighWatermark + 1, 'x'));
    const auto loopCpuAfterAPause = [&] {
        std::this_thread::sleep_for(100ms);
        timespec used{};
        OnLoop([&] { clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used); });
        return used.tv_sec * 1000 + used.tv_nsec / 1000000;
    };
    const auto before = loopCpuAfterAPause();
    EXPECT_LT(loopCpuAfterAPause() - before, 10);
}

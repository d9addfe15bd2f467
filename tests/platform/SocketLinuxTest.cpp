#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(Socket, NeverHandsOutDescriptorZeroOrAnInheritableOne)
{
    const int input = dup(STDIN_FILENO);
    close(STDIN_FILENO);
    const auto pair = OpenSockPair();
    ASSERT_TRUE(pair);
    for (const MsSocket sock : {UDPOpen(), TCPOpen(), (*pair)[0], (*pair)[1]}) {
        EXPECT_GT(sock, 0);
        EXPECT_EQ(fcntl(sock, F_GETFD), FD_CLOEXEC);
        CloseSock(sock);
    }
    EXPECT_EQ(dup(input), STDIN_FILENO) << "descriptor 0 was left open";
    close(input);
}

TEST(Socket, AWriteToAClosedPeerFailsWithoutASignal)
{
    const auto pair = OpenSockPair();
    ASSERT_TRUE(pair);
    const UniqueSocket open((*pair)[0]);
    CloseSock((*pair)[1]);
    EXPECT_EQ(SendMs(open.Get(), "x", 1), -1);
}

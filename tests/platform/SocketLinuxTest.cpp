#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

// A socket that took the place of a closed standard output would be sent the log.
TEST(Socket, NeverHandsOutAStandardDescriptorOrAnInheritableOne)
{
    const int saved[] = {dup(STDIN_FILENO), dup(STDOUT_FILENO), dup(STDERR_FILENO)};
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        close(standard);
    const auto pair = OpenSockPair().value_or(std::array<MsSocket, 2>{});
    const MsSocket sockets[] = {pair[0], pair[1], UDPOpen(), TCPOpen()};
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        EXPECT_EQ(dup(saved[standard]), standard) << "it was left open";
    for (const int copy : saved)
        close(copy);

    for (const MsSocket sock : sockets) {
        EXPECT_GT(sock, STDERR_FILENO);
        EXPECT_EQ(fcntl(sock, F_GETFD), FD_CLOEXEC);
        CloseSock(sock);
    }
}

TEST(Socket, AWriteToAClosedPeerFailsWithoutASignal)
{
    const auto pair = OpenSockPair();
    ASSERT_TRUE(pair);
    const UniqueSocket open((*pair)[0]);
    CloseSock((*pair)[1]);
    EXPECT_EQ(SendMs(open.Get(), "x", 1), -1);
}

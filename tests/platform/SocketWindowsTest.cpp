#include "support/Loopback.h"

#include <gtest/gtest.h>

#include <windows.h>

// Windows fails a datagram socket's next receive when an earlier send has drawn a port-unreachable report, unless
// the socket has been told not to. Punching and probing draw such reports all the time.
TEST(Socket, ABouncedDatagramDoesNotFailTheNextReceive)
{
    const BoundSocket receiver(UDPOpen());
    const BoundSocket sender(UDPOpen());
    Endpoint closed;
    {
        const BoundSocket gone(UDPOpen());
        closed = gone.address;
    }
    std::string received(16, '.');
    Endpoint from;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(SendToMs(receiver.sock.Get(), "lost", 4, closed), 4);
        Sleep(50); // for the report to come back
        ASSERT_EQ(SendToMs(sender.sock.Get(), "answer", 6, receiver.address), 6);
        EXPECT_EQ(RecvFromMs(receiver.sock.Get(), received.data(), received.size(), from), 6) << round;
        EXPECT_EQ(received.substr(0, 6), "answer");
        EXPECT_TRUE(from == sender.address);
    }
}

// A child process that the host starts must not keep the library's ports open.
TEST(Socket, NoSocketIsInherited)
{
    const auto pair = OpenSockPair().value_or(std::array<MsSocket, 2>{});
    const UniqueSocket sockets[] = {UniqueSocket(pair[0]), UniqueSocket(pair[1]), UniqueSocket(UDPOpen()),
                                    UniqueSocket(TCPOpen())};
    for (const UniqueSocket& sock : sockets) {
        ASSERT_TRUE(sock);
        DWORD flags = HANDLE_FLAG_INHERIT;
        ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(sock.Get()), &flags));
        EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    }
}

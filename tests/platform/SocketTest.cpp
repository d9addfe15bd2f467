#include "support/Loopback.h"

#include <gtest/gtest.h>

TEST(Socket, VectoredDatagramsKeepTheirBoundsAndTellTruncation)
{
    const BoundSocket sender(UDPOpen());
    const BoundSocket receiver(UDPOpen());
    const MsIoVec pieces[] = {{"head", 4}, {"payload", 7}};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(SendMsgMs(sender.sock.Get(), pieces, 2, receiver.address), 11);

    std::string front(6, '.');
    std::string back(6, '.');
    Endpoint from;
    const MsIoBuf room[] = {{front.data(), front.size()}, {back.data(), back.size()}};
    EXPECT_EQ(RecvMsgMs(receiver.sock.Get(), room, 2, from), 11);
    EXPECT_EQ(front + '|' + back, "headpa|yload.");
    EXPECT_TRUE(from == sender.address);

    EXPECT_EQ(RecvMsgMs(receiver.sock.Get(), room, 1, from), -1);
    EXPECT_FALSE(SockWouldBlock());
    EXPECT_EQ(RecvFromMs(receiver.sock.Get(), front.data(), front.size(), from), 6);

    SetSockNoBlock(receiver.sock.Get());
    EXPECT_EQ(RecvMsgMs(receiver.sock.Get(), room, 2, from), -1);
    EXPECT_TRUE(SockWouldBlock());
}

// Plain blocking sockets on loopback, for playing the other end by hand.
#pragma once

#include "platform/Socket.h"

#include <stdexcept>

constexpr std::uint32_t kLoopback = 0x7F000001;

/// A socket bound to a free loopback port.
struct BoundSocket {
    explicit BoundSocket(MsSocket opened) : sock(opened)
    {
        if (!BindSockAddr(opened, 0, "127.0.0.1") || GetSockLocalAddr(opened, address) != 0)
            throw std::runtime_error("cannot bind on loopback");
    }

    UniqueSocket sock;
    Endpoint address;
};

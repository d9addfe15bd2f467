// A slow, lossy path for datagrams between one client and one server on loopback. It runs on a thread of its own.
#pragma once

#include "runtime/LoopEvents.h"
#include "support/Loopback.h"

#include <deque>
#include <optional>
#include <string>

class UdpForwarder {
public:
    /// Sees every datagram, on the forwarder's thread, and says whether it gets through.
    using Filter = std::function<bool(std::string_view datagram, bool toServer)>;

    /// The delay is that of one way.
    UdpForwarder(Endpoint server, std::chrono::microseconds delay, Filter filter);
    ~UdpForwarder();

    /// Where the client sends to.
    Endpoint Address() const { return m_socket.address; }

private:
    struct Queued {
        std::int64_t dueUs;
        Endpoint to;
        std::string datagram;
    };

    void Receive();
    void SendDue();

    const Endpoint m_server;
    const std::chrono::microseconds m_delay;
    const Filter m_filter;
    const BoundSocket m_socket{UDPOpen()};
    const GroundMsPtr m_ground{GroundMsInit("Forwarder")};
    Endpoint m_client;
    std::deque<Queued> m_queue;
    std::optional<ReadEvent> m_readEvent;
    std::optional<Timer> m_timer;
};

/*
 * Relays datagrams through one socket on a loop thread. Receive tells the direction by the sender,
 * asks the filter, and queues what passes with its due time. SendDue sends what is due and sets
 * the timer for the rest. The callbacks share the queue and the client's address without a lock,
 * because both run on that thread.
 */
#include "support/UdpForwarder.h"

#include "platform/Clock.h"

UdpForwarder::UdpForwarder(Endpoint server, std::chrono::microseconds delay, Filter filter)
    : m_server(server), m_delay(delay), m_filter(std::move(filter))
{
    SetSockNoBlock(m_socket.sock.Get());
    GroundMsRun(m_ground.get(), [this] {
        m_readEvent.emplace(m_ground.get(), m_socket.sock.Get(), [this] { Receive(); });
        m_timer.emplace(m_ground.get(), [this] { SendDue(); });
    });
}

UdpForwarder::~UdpForwarder()
{
    GroundMsRun(m_ground.get(), [this] {
        m_readEvent.reset();
        m_timer.reset();
    });
}

void UdpForwarder::Receive()
{
    char buffer[2048];
    Endpoint from;
    for (int length; (length = RecvFromMs(m_socket.sock.Get(), buffer, sizeof buffer, from)) > 0;) {
        const bool toServer = from != m_server;
        if (toServer)
            m_client = from;
        std::string datagram(buffer, static_cast<std::size_t>(length));
        if (m_filter(datagram, toServer))
            m_queue.push_back({MonotonicUs() + m_delay.count(), toServer ? m_server : m_client, std::move(datagram)});
    }
    SendDue();
}

void UdpForwarder::SendDue()
{
    // One delay for all keeps the queue in due order, so the front is the next to go.
    for (; !m_queue.empty() && m_queue.front().dueUs <= MonotonicUs(); m_queue.pop_front()) {
        const Queued& next = m_queue.front();
        SendToMs(m_socket.sock.Get(), next.datagram.data(), next.datagram.size(), next.to);
    }
    if (!m_queue.empty())
        m_timer->Start(Timer::Duration(m_queue.front().dueUs - MonotonicUs()));
}

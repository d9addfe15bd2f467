// A peer's UDP socket, for simulated peers and for tests that play the other end by hand.
#pragma once

#include "peers/Site.h"
#include "runtime/LoopEvents.h"
#include "runtime/ServerMs.h"

namespace peers {

struct Datagram {
    Endpoint from;
    std::string bytes;
};

class UdpPort {
public:
    using Receiver = std::function<void(const Datagram&)>;
    using Acceptor = std::function<void(ClientMsPtr)>;

    /// Port 0 takes any free one. Without a receiver, datagrams are filed in the inbox. With an acceptor the port also
    /// listens for reliable-UDP connections, and keeps their packets to itself. Throws when the address cannot be had.
    explicit UdpPort(Site& site, Endpoint address = {kLoopback, 0}, Receiver receiver = {}, Acceptor acceptor = {});
    ~UdpPort();

    Endpoint Address() const { return m_address; }

    /// Any thread.
    void Send(std::string_view bytes, Endpoint to) const;

    /// Everything that has been sent to the port so far and was not taken yet. Only without a receiver.
    std::vector<Datagram> TakeAll();

    Inbox<Datagram> datagrams;

private:
    void Listen();
    void Read();
    void Deliver(const Datagram& datagram);

    Site& m_site;
    Receiver m_receiver;
    Acceptor m_acceptor;
    /// Empty once the transport has taken the socket.
    UniqueSocket m_owned;
    MsSocket m_sock;
    Endpoint m_address;
    std::optional<ReadEvent> m_readEvent;
    ServerMsPtr m_pListener;
};

} // namespace peers

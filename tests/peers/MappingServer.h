// The simulated mapping server: classic STUN on two neighbouring addresses and two neighbouring ports.
//
//     cloud.Add<peers::MappingServer>();
#pragma once

#include "peers/UdpPort.h"

namespace peers {

constexpr Endpoint kMappingAddress{kLoopback, 3478};

struct BindingRequest {
    Endpoint from;
    /// The 16 bytes of the transaction id.
    std::string id;
    bool changeIp = false;
    bool changePort = false;
    /// It was sent to the server's other address.
    bool atSecondAddress = false;
};

/// Throws Malformed for anything but a Binding Request that holds just a CHANGE-REQUEST.
BindingRequest ReadBindingRequest(const Datagram& datagram);

/// A Binding Response with MAPPED-ADDRESS and CHANGED-ADDRESS.
std::string BindingAnswer(std::string_view id, Endpoint mapped, Endpoint changed = {kLoopback, 1});

class MappingServer {
public:
    /// The public address to report for a request; nothing leaves it unanswered. This is how a test feigns a NAT.
    using Script = std::function<std::optional<Endpoint>(const BindingRequest&)>;

    explicit MappingServer(Site& site, Endpoint address = kMappingAddress);

    /// The script runs on the loop. A null script restores the truthful answers.
    void On(Script script);

    Inbox<BindingRequest> requests;

private:
    void Serve(std::size_t port, const Datagram& datagram);

    Site& m_site;
    Script m_script;
    /// Bit 0 of the index selects the second port, and bit 1 the second address.
    std::vector<std::unique_ptr<UdpPort>> m_ports;
};

} // namespace peers

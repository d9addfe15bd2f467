// The simulated region server: it tells a client where the gateway, the mapping server and the relay are.
#pragma once

#include "peers/TcpPeer.h"
#include "peers/Wire.h"

namespace peers {

constexpr std::uint16_t kRegionPort = 35008;

struct ServiceAddress {
    std::string host;
    std::uint32_t port = 0;
};

struct ServiceAddresses {
    ServiceAddress gateway;
    ServiceAddress mapping;
    ServiceAddress relay;
};

class Region : public TcpPeer {
public:
    Region(Site& site, Endpoint address, ServiceAddresses services);

    ServiceAddresses Services() const;
    void SetServices(ServiceAddresses services);

    /// The regular answer, for a test to spoil and hand to AnswerNextWith.
    TupPacket Answer() const;

    Inbox<TupPacket> requests;

private:
    std::size_t OnBytes(LinkId id, std::string_view bytes) override;

    ServiceAddresses m_services;
};

} // namespace peers

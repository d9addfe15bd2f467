// The simulated TCP relay. A client binds, passes the two numbers of the answer to its device, the device joins with
// them, and from the client's forward message on the two links are spliced. A slow reader slows the sender down.
#pragma once

#include "peers/TcpPeer.h"

namespace peers {

struct RelayBind {
    /// As sent: at most 14 characters.
    std::string deviceId;
    std::int32_t sessionId = 0;
    std::int32_t sockFd = 0;
};

/// Accepted() counts the devices' connections too; the faults and OpenLinks() concern the clients' links only.
class Relay : public TcpPeer {
public:
    Relay(Site& site, Endpoint address) : TcpPeer(site, "relay", address) {}

    Inbox<RelayBind> binds;

private:
    std::size_t OnBytes(LinkId id, std::string_view bytes) override;
    void OnEnd(LinkId id) override;
    void Bind(LinkId id, std::string_view body);
    void Forward(LinkId id, std::string_view body);
    void Join(LinkId id, std::string_view body);

    /// The device's link of each client that has bound; null until the device has joined.
    std::map<LinkId, LinkPtr> m_devices;
};

} // namespace peers

// The host's own IPv4 addresses, in host byte order. The socket library must be running. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Appends the addresses of the host's own name, in the resolver's order. Returns 0 or the system's error code.
int HostAddresses(std::vector<std::uint32_t>& addresses);

/// The address that the routing table picks for traffic to the destination, or 0 when there is no route.
/// Nothing is sent.
std::uint32_t RouteSourceAddress(std::uint32_t destination);

/// Raw access to the host's interfaces.
class InterfaceWatch {
public:
    virtual ~InterfaceWatch() = default;

    virtual const std::vector<std::uint32_t>& Addresses() const = 0;
    virtual bool SendIcmp(std::string_view message, std::uint32_t destination) = 0;

    /// The start of the next IP packet that passes an interface in either direction; empty when none does in time.
    virtual std::string NextPacket(std::chrono::milliseconds patience) = 0;
};

/// Null when no interface can be watched: without administrator rights, and on every system but Windows.
std::unique_ptr<InterfaceWatch> WatchInterfaces();

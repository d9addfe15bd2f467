// Finds the host's outgoing address by sending an echo request and watching the interfaces for it. Any thread.
#pragma once

#include "platform/LocalAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The address in use, or 0 when the request could not be sent or five seconds have shown none.
std::uint32_t ProbeByEcho(InterfaceWatch& watch, std::uint32_t destination);

/// The 44 bytes of the ICMP message. The three values have their least significant byte first.
std::string BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, std::uint32_t clockMs);

/// What the probe needs of an IPv4 packet. Type and code are its first two payload bytes, whatever the protocol.
struct SeenPacket {
    std::uint8_t protocol = 0;
    std::uint32_t source = 0;
    std::uint32_t destination = 0;
    std::uint8_t type = 0;
    std::uint8_t code = 0;
};

/// None for what is no IPv4 packet, a later fragment, or too short to hold type and code.
std::optional<SeenPacket> ReadSeenPacket(std::string_view bytes);

/// The one of the host's addresses that an ICMP packet shows to be in use, or 0: the destination of a reply or an
/// error report, the source of a request or a redirect. A watched interface also shows its neighbours' packets.
std::uint32_t OwnAddressIn(const SeenPacket& packet, const std::vector<std::uint32_t>& hostAddresses);

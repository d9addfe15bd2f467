// IPv4 addresses as numbers in host byte order (first octet in the top byte) and as dotted text. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// An IPv4 address and port, both in host byte order.
struct Endpoint {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;

    friend bool operator==(const Endpoint& a, const Endpoint& b) { return a.ip == b.ip && a.port == b.port; }
    friend bool operator!=(const Endpoint& a, const Endpoint& b) { return !(a == b); }
};

std::string MsIPv4IntToStr(std::uint32_t ip);

/// The address, or 0 when the text is not four dotted octets. An empty last octet counts as 0.
std::uint32_t MsIPv4StrToInt(std::string_view text);

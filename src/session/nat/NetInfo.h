// The description of one side's NAT that a session and its device exchange through the cloud before they punch.
#pragma once

#include "runtime/stun/NatType.h"

#include <array>

struct NetAddr {
    std::uint16_t port = 0;
    /// Room for a fact about the NAT; see NetInfo's accessors.
    std::uint16_t aux = 0;
    std::uint32_t ip = 0;

    Endpoint Address() const { return {ip, port}; }
};

struct NetInfo {
    /// The sender's login id.
    std::uint32_t id = 0;
    /// A device may send any number here.
    NatTypeCode natType = NatTypeCode::Unknown;
    /// Local and public addresses. Pair 0 serves the first punch round, pair 1 the second.
    std::array<NetAddr, 2> hostAddr;
    std::array<NetAddr, 2> mapAddr;

    bool IsSymmetric() const { return natType == NatTypeCode::Symmetric; }
    PortChangeLaw Law() const { return static_cast<PortChangeLaw>(hostAddr[0].aux); }
    /// The size of the law's step.
    std::uint16_t PortChangeValue() const { return hostAddr[1].aux; }
    /// The NAT keeps the port and changes the public address instead.
    bool PreservesPort() const { return mapAddr[0].aux == 1; }
};

/// The record's 40 little-endian bytes.
std::string EncodeNetInfo(const NetInfo& info);

/// Nothing for fewer than 40 bytes; further bytes are ignored.
std::optional<NetInfo> DecodeNetInfo(std::string_view bytes);

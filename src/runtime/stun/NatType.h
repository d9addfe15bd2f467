// What can be known about a NAT. The numbers go to devices and into events.
#pragma once

#include "runtime/stun/StunMessage.h"

enum class NatTypeCode : std::uint32_t {
    Unknown = 0,
    /// A request could not be sent.
    Failure = 1,
    Open = 2,
    Blocked = 3,
    FullCone = 4,
    Restricted = 5,
    PortRestricted = 6,
    Symmetric = 7,
    Firewall = 8,
};

/// How a symmetric NAT picks the public port for the next destination.
enum class PortChangeLaw : std::uint16_t {
    None = 0,
    /// A request could not be sent.
    Failure = 1,
    Increase = 2,
    Decrease = 3,
    Random = 4,
};

/// The outcome of a detection.
struct NatDescription {
    NatTypeCode type = NatTypeCode::Unknown;
    /// The first public port was the local port.
    bool preservePort = false;
    /// A datagram sent to the own public address came back.
    bool hairpin = false;
    /// The public addresses of one socket towards the server's two addresses.
    StunAddrV4 mappedAddr1;
    StunAddrV4 mappedAddr2;
    PortChangeLaw law = PortChangeLaw::None;
    /// The law's step: positive for an increase, negative for a decrease.
    int portChangeValue = 0;
};

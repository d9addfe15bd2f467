// The datagram that opens a path through two NATs and keeps it open: six little-endian 32-bit words.
#pragma once

#include "platform/Socket.h"

enum class PunchMsgType : std::uint32_t {
    /// The device's probe, which is sent back as a Probe.
    DeviceProbe = 256,
    Probe = 257,
    /// The device's answer to a Probe.
    Ack = 258,
};

struct PunchMsg {
    /// Where the sender last aimed at a public address.
    std::uint32_t dstIp = 0;
    std::uint32_t dstPort = 0;
    std::uint32_t reserved = 0;
    PunchMsgType type = PunchMsgType::Probe;
    /// The device's login id.
    std::uint32_t missionId = 0;
    /// The client's login id.
    std::uint32_t ownId = 0;
};

/// False when the datagram did not go out.
bool SendPunchMsg(MsSocket sock, const PunchMsg& message, Endpoint to);

/// Nothing unless the datagram has exactly 24 bytes.
std::optional<PunchMsg> DecodePunchMsg(std::string_view datagram);

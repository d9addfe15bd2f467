// STUN messages as RFC 3489 lays them out: a 16-byte transaction id, no magic cookie, IPv4 only. Any thread.
#pragma once

#include "platform/Ipv4.h"

#include <optional>
#include <vector>

using StunAddrV4 = Endpoint;

constexpr std::uint16_t kStunBindRequest = 0x0001;
constexpr std::size_t kStunTransactionIdSize = 16;

/// The flags of CHANGE-REQUEST.
constexpr std::uint32_t kStunChangePort = 0x02;
constexpr std::uint32_t kStunChangeIp = 0x04;

struct StunErrorCode {
    std::uint8_t errorClass = 0;
    std::uint8_t number = 0;
    std::string reason;
};

/// A decoded message: its header, and the attributes that are present.
struct StunMessage {
    std::uint16_t type = 0;
    std::string transactionId;

    std::optional<StunAddrV4> mappedAddress;
    std::optional<StunAddrV4> responseAddress;
    std::optional<std::uint32_t> changeRequest;
    std::optional<StunAddrV4> sourceAddress;
    std::optional<StunAddrV4> changedAddress;
    std::optional<std::string> username;
    std::optional<std::string> password;
    /// Stored, never verified.
    std::optional<std::string> messageIntegrity;
    std::optional<StunErrorCode> errorCode;
    std::optional<std::vector<std::uint16_t>> unknownAttributes;
    std::optional<StunAddrV4> reflectedFrom;
    /// As carried; StunMappedAddress undoes the XOR.
    std::optional<StunAddrV4> xorMappedAddress;
    bool xorOnly = false;
    std::optional<std::string> serverName;
    std::optional<StunAddrV4> secondaryAddress;
    std::optional<std::uint32_t> lifetime;
    std::optional<StunAddrV4> alternateServer;
    std::optional<std::uint32_t> magicCookie;
    std::optional<std::uint32_t> bandwidth;
    std::optional<StunAddrV4> destinationAddress;
    std::optional<StunAddrV4> remoteAddress;
    std::optional<std::string> data;
};

/// The message that a datagram holds; nothing, after a log line, when any of it is malformed.
/// Attributes follow each other without padding.
std::optional<StunMessage> stunParseMessage(std::string_view datagram);

/// A Binding Request with a random transaction id. A test id other than 0 replaces the id's first byte.
StunMessage stunBuildBindReq(std::string_view username, bool changePort, bool changeIp, std::uint8_t testId);

/// The message as a datagram. MESSAGE-INTEGRITY, XOR-ONLY and REMOTE-ADDRESS are never written.
std::string stunEncodeMsg(const StunMessage& message);

/// Where the server saw the request come from: MAPPED-ADDRESS, or else XOR-MAPPED-ADDRESS with the XOR undone.
std::optional<StunAddrV4> StunMappedAddress(const StunMessage& message);

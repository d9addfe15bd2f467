// The reliable transport's wire format: a header of four big-endian words, then a payload or a body of such words.
// Any thread.
#pragma once

#include "runtime/Bytes.h"
#include "runtime/sct/SctSeq.h"

#include <array>
#include <memory>
#include <optional>

constexpr std::size_t kSctHeaderSize = 16;
/// A longer datagram is lost.
constexpr std::size_t kSctMaxDatagram = 2040;

/// The bounds of a payload size that either end may propose.
constexpr int kSctMinMss = 444;
constexpr int kSctMaxMss = 1478;
/// A sender keeps one packet fewer than the window in flight, so a smaller one would stop it for good.
constexpr int kSctMinFlowWindow = 2;
/// The packet whose number is a multiple of this and the next one leave back to back, to measure the link.
constexpr int kSctProbeInterval = 16;

enum class SctCtrlType : std::uint16_t {
    Handshake = 0,
    KeepAlive = 1,
    Ack = 2,
    Nak = 3,
    CongestionWarning = 4,
    Shutdown = 5,
    Ack2 = 6,
    DropRequest = 7,
};

/// Flags in the second word of a data packet, above the message number.
constexpr std::uint32_t kSctFirstOfMessage = 0x80000000;
constexpr std::uint32_t kSctLastOfMessage = 0x40000000;

struct SctHeader {
    static constexpr std::uint32_t kControlBit = 0x80000000;

    static SctHeader Control(SctCtrlType type, std::uint32_t info = 0);

    bool IsControl() const { return (kind & kControlBit) != 0; }
    SctCtrlType Type() const { return static_cast<SctCtrlType>((kind & ~kControlBit) >> 16); }
    SctSeq Seq() const { return SeqOf(kind); }
    bool EndsMessage() const { return (info & kSctLastOfMessage) != 0; }
    std::string Encode() const;

    std::uint32_t kind = 0;        ///< The sequence number, or the control bit and type.
    std::uint32_t info = 0;        ///< Data: flags and message number. ACK and ACK2: the ACK's number.
    std::uint32_t timeStampMs = 0; ///< Data: the age of the sender.
    std::int32_t destId = 0;
};

/// The body of a keep-alive, a shutdown and an ACK2.
constexpr std::string_view kSctEmptyBody("\0\0\0\0", 4);

/// A received datagram. A data packet stays in this buffer until the user has read it.
struct SctPacket {
    /// Takes the first bytes of the buffer as the datagram. False when they are too few for a header.
    bool Parse(std::size_t received);

    std::string_view Datagram() const { return {bytes.data(), length}; }
    std::string_view Body() const { return Datagram().substr(kSctHeaderSize); }
    /// Whether a control packet that claims to be a shutdown has exactly the form of one.
    bool IsValidShutdown() const;

    SctHeader header;
    std::size_t length = 0;
    std::array<char, kSctMaxDatagram> bytes;
};

using SctPacketPtr = std::unique_ptr<SctPacket>;

struct SctHandshake {
    /// The first request, and the listener's challenge.
    static constexpr std::int32_t kOpening = 1;
    /// The second request, which returns the cookie, and the listener's acceptance.
    static constexpr std::int32_t kConfirming = -1;

    /// None unless length, header, version, socket type, sequence number and identifier are all in order.
    static std::optional<SctHandshake> Decode(const SctPacket& packet);
    std::string Encode() const;

    SctSeq initialSeq = 0;
    std::int32_t mss = 0;
    std::int32_t flowWindow = 0;
    std::int32_t requestType = 0;
    std::int32_t sockId = 0;
    std::uint32_t cookie = 0;
    std::uint32_t peerIp = 0; ///< Where the sender addressed the packet.
    std::array<std::uint32_t, 3> spare{};
};

struct SctAck {
    /// None unless the body has exactly six words and the first is a sequence number.
    static std::optional<SctAck> Decode(std::string_view body);
    std::string Encode() const;

    SctSeq nextExpected = 0;
    std::int32_t rttUs = 0;
    std::int32_t delayFigure = 0;
    std::int32_t freeBuffer = 0;   ///< Packets.
    std::int32_t arrivalSpeed = 0; ///< Packets per second; 0 when unknown.
    std::int32_t linkCapacity = 0; ///< Likewise.
};

/// In a NAK, marks a word as the first of a range; the next word is its last.
constexpr std::uint32_t kSctLossRangeBit = 0x80000000;

/// Appends a number or a range to the body of a NAK. False, with nothing added, when the body has no room for it.
bool SctLossEntry(ByteWriter& body, SctSeq first, SctSeq last);

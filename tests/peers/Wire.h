// The envelopes of the signalling links and the heads of the media links, as the peers write and read them. Tests use
// the writers to make up bytes of their own. Readers throw Malformed. Any thread.
#pragma once

#include "peers/Record.h"

#include <optional>

namespace peers {

/// The body behind its length. An empty body makes the heartbeat.
std::string LinkFrame(std::string_view body);

/// The whole frame at the front of the bytes, length included, once it is all there.
std::optional<std::string_view> FirstLinkFrame(std::string_view bytes);
std::string_view LinkFrameBody(std::string_view frame);

/// A call to the region server or the gateway, or their answer.
struct TupPacket {
    int packetType = 0;
    std::int32_t requestId = 0;
    std::string servant;
    std::string function;
    /// Encoded values by name. The empty name holds an answer's return value.
    Record::Map attributes;
    Record::Map status;

    TupPacket& Returns(std::int32_t value);
    std::string Frame() const;
    static TupPacket Parse(std::string_view frame);
};

struct RouterMessage {
    std::uint16_t type = 0;
    std::uint16_t command = 0;
    std::string payload;

    std::string Nested() const;
    static RouterMessage Parse(std::string_view nested);
};

constexpr std::uint16_t kRouterRequest = 0x101;
constexpr std::uint16_t kRouterAnswer = 0x102;
constexpr std::uint16_t kRouterClose = 0x120;
constexpr std::uint16_t kRouterTransmit = 0x201;
constexpr std::uint16_t kRouterTransmitAck = 0x202;

constexpr std::uint16_t kLogin = 0x1005;
constexpr std::uint16_t kLoginAnswer = 0x1006;
constexpr std::uint16_t kDeviceInfo = 0x1007;
constexpr std::uint16_t kDeviceInfoAnswer = 0x1008;

/// The payload of kLoginAnswer. Status 1 is "logged in".
std::string LoginAnswer(std::uint32_t loginId, std::uint32_t status = 1, std::uint32_t transPort = 0);

/// One device message with its addressing.
struct Transmit {
    std::int32_t seq = 0;
    std::uint32_t number = 0;
    std::uint32_t sender = 0;
    std::uint32_t receiver = 0;
    std::string deviceId;
    std::uint32_t value6 = 0;
    std::string text7;
    std::uint32_t value8 = 0;
    std::uint32_t value9 = 0;
    std::string payload;

    std::string Nested() const;
    static Transmit Parse(std::string_view nested);
};

/// The 12 bytes in front of every message on a media link or a relay link.
struct StreamHead {
    static constexpr std::size_t kSize = 12;

    std::uint32_t head = 0;
    std::uint32_t type = 0;
    std::uint32_t length = 0;

    std::string Bytes() const;
    /// The message's size with its head, and its body within the bytes that the head came from.
    std::size_t Total() const { return kSize + length; }
    std::string_view Body(std::string_view bytes) const { return bytes.substr(kSize, length); }

    /// The head at the front of the bytes, once it is there together with its body.
    static std::optional<StreamHead> First(std::string_view bytes);
};

constexpr std::uint32_t kMediaHead = 0x2345ABCD;
constexpr std::uint32_t kMediaFrame = 0x20000022;
constexpr std::uint32_t kMediaFaceLibrary = 0x20000032;

constexpr std::uint32_t kRelayHead = 0x12345678;
constexpr std::uint32_t kRelayBind = 0x110;
constexpr std::uint32_t kRelayBindAnswer = 0x111;
constexpr std::uint32_t kRelayForward = 0x114;

/// The body behind its StreamHead.
std::string StreamMessage(std::uint32_t head, std::uint32_t type, std::string_view body);

// Between a simulated device and the simulated servers. The library never sees these.

/// To the gateway, with the device identifier as payload; answered with kLoginAnswer.
constexpr std::uint16_t kDeviceLogin = 0x7001;
/// From the gateway, with a LoginAnswer that names the client that has gone.
constexpr std::uint16_t kClientGone = 0x7002;
/// To the relay, with the bind answer's two numbers as body; echoed without a body once the links are spliced.
constexpr std::uint32_t kRelayJoin = 0x7003;

} // namespace peers

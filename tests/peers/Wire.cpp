#include "peers/Wire.h"

#include "runtime/Bytes.h"

namespace peers {
namespace {

constexpr std::size_t kLengthSize = 4;
/// A client may send a payload of 8191 bytes, which its envelopes take past what it would accept itself.
constexpr std::size_t kLongestFrame = 8192 + 512;
constexpr std::uint32_t kLongestStreamBody = 64 << 20;
constexpr int kTupVersion = 3;

} // namespace

std::string LinkFrame(std::string_view body)
{
    return ByteWriter().Big<std::uint32_t>(body.size() + kLengthSize).Append(body).Take();
}

std::optional<std::string_view> FirstLinkFrame(std::string_view bytes)
{
    if (bytes.size() < kLengthSize)
        return std::nullopt;
    const std::size_t length = ByteReader(bytes).Big<std::uint32_t>();
    Require(length >= kLengthSize && length <= kLongestFrame, "a frame's length is out of bounds");
    if (bytes.size() < length)
        return std::nullopt;
    return bytes.substr(0, length);
}

std::string_view LinkFrameBody(std::string_view frame)
{
    return frame.substr(kLengthSize);
}

TupPacket& TupPacket::Returns(std::int32_t value)
{
    attributes[""] = Record().Int(0, value).Fields();
    return *this;
}

std::string TupPacket::Frame() const
{
    Record packet;
    packet.Int(1, kTupVersion).Int(2, packetType).Int(3, 0).Int(4, requestId).Text(5, servant).Text(6, function);
    packet.Bytes(7, Record().BytesMap(0, attributes).Fields()).Int(8, 0).TextMap(9, {}).TextMap(10, status);
    return LinkFrame(packet.Fields());
}

TupPacket TupPacket::Parse(std::string_view frame)
{
    const Record packet = Record::ParseFields(LinkFrameBody(frame), "-iiiittbimm");
    Require(packet.IntAt(1) == kTupVersion, "a packet's version is not 3");
    Require(packet.IntAt(3) == 0 && packet.IntAt(8) == 0 && packet.MapAt(9).empty(),
            "a packet has a message type, a time-out or a context");
    return {static_cast<int>(packet.IntAt(2)),
            static_cast<std::int32_t>(packet.IntAt(4)),
            packet.TextAt(5),
            packet.TextAt(6),
            Record::ParseFields(packet.TextAt(7), "m").MapAt(0),
            packet.MapAt(10)};
}

std::string RouterMessage::Nested() const
{
    return Record().Int(0, type).Int(1, command).Bytes(2, payload).Nested();
}

RouterMessage RouterMessage::Parse(std::string_view nested)
{
    const Record record = Record::ParseNested(nested, "uuB");
    Require(record.IntAt(0) <= 0xFFFF && record.IntAt(1) <= 0xFFFF, "a router message's numbers exceed 16 bits");
    return {static_cast<std::uint16_t>(record.IntAt(0)), static_cast<std::uint16_t>(record.IntAt(1)), record.TextAt(2)};
}

std::string LoginAnswer(std::uint32_t loginId, std::uint32_t status, std::uint32_t transPort)
{
    return Record().Int(1, loginId).Int(2, status).Int(3, transPort).Nested();
}

std::string Transmit::Nested() const
{
    Record record;
    record.Int(1, seq).Int(2, number).Int(3, sender).Int(4, receiver).Text(5, deviceId);
    return record.Int(6, value6).Text(7, text7).Int(8, value8).Int(9, value9).Bytes(10, payload).Nested();
}

Transmit Transmit::Parse(std::string_view nested)
{
    const Record record = Record::ParseNested(nested, "-iuuututuuB");
    const auto number = [&](int tag) { return static_cast<std::uint32_t>(record.IntAt(tag)); };
    return {static_cast<std::int32_t>(record.IntAt(1)),
            number(2),
            number(3),
            number(4),
            record.TextAt(5),
            number(6),
            record.TextAt(7),
            number(8),
            number(9),
            record.TextAt(10)};
}

std::string StreamHead::Bytes() const
{
    return ByteWriter().Little<std::uint32_t>(head).Little<std::uint32_t>(type).Little<std::uint32_t>(length).Take();
}

std::optional<StreamHead> StreamHead::First(std::string_view bytes)
{
    ByteReader in(bytes);
    const StreamHead first{in.Little<std::uint32_t>(), in.Little<std::uint32_t>(), in.Little<std::uint32_t>()};
    if (!in.Ok())
        return std::nullopt;
    Require(first.head == kMediaHead || first.head == kRelayHead, "a stream head begins with an unknown word");
    Require(first.length <= kLongestStreamBody, "a stream head's length is out of bounds");
    return in.Left() >= first.length ? std::optional(first) : std::nullopt;
}

std::string StreamMessage(std::uint32_t head, std::uint32_t type, std::string_view body)
{
    return StreamHead{head, type, static_cast<std::uint32_t>(body.size())}.Bytes().append(body);
}

} // namespace peers

#include "runtime/sct/SctPacket.h"

namespace {

constexpr std::size_t kWord = 4;
constexpr std::size_t kHandshakeWords = 12;
constexpr std::size_t kAckWords = 6;
constexpr std::size_t kMaxNakWords = 128;

constexpr std::int32_t kVersion = 4;
constexpr std::int32_t kStreamSocket = 1;

/// Whether a control packet has a body of this size and leaves the two middle words of its header at zero.
bool IsPlainControl(const SctPacket& packet, std::size_t bodySize)
{
    return packet.Body().size() == bodySize && packet.header.info == 0 && packet.header.timeStampMs == 0;
}

} // namespace

SctHeader SctHeader::Control(SctCtrlType type, std::uint32_t info)
{
    return {kControlBit | static_cast<std::uint32_t>(type) << 16, info};
}

std::string SctHeader::Encode() const
{
    ByteWriter writer;
    writer.Big<std::uint32_t>(kind).Big<std::uint32_t>(info).Big<std::uint32_t>(timeStampMs).Big<std::int32_t>(destId);
    return writer.Take();
}

bool SctPacket::Parse(std::size_t received)
{
    length = received;
    ByteReader reader(Datagram());
    header.kind = reader.Big<std::uint32_t>();
    header.info = reader.Big<std::uint32_t>();
    header.timeStampMs = reader.Big<std::uint32_t>();
    header.destId = reader.Big<std::int32_t>();
    return reader.Ok();
}

bool SctPacket::IsValidShutdown() const
{
    return IsPlainControl(*this, kSctEmptyBody.size()) && header.destId > 0;
}

std::optional<SctHandshake> SctHandshake::Decode(const SctPacket& packet)
{
    ByteReader reader(packet.Body());
    if (!IsPlainControl(packet, kHandshakeWords * kWord) || reader.Big<std::int32_t>() != kVersion ||
        reader.Big<std::int32_t>() != kStreamSocket)
        return std::nullopt;

    SctHandshake body;
    for (std::int32_t* field : {&body.initialSeq, &body.mss, &body.flowWindow, &body.requestType, &body.sockId})
        *field = reader.Big<std::int32_t>();
    body.cookie = reader.Big<std::uint32_t>();
    body.peerIp = reader.Little<std::uint32_t>();
    for (std::uint32_t& word : body.spare)
        word = reader.Big<std::uint32_t>();
    if (body.initialSeq <= 0 || body.sockId <= 0)
        return std::nullopt;
    return body;
}

std::string SctHandshake::Encode() const
{
    ByteWriter writer;
    for (const std::int32_t field : {kVersion, kStreamSocket, initialSeq, mss, flowWindow, requestType, sockId})
        writer.Big<std::int32_t>(field);
    // The address travels last octet first.
    writer.Big<std::uint32_t>(cookie).Little<std::uint32_t>(peerIp);
    for (const std::uint32_t word : spare)
        writer.Big<std::uint32_t>(word);
    return writer.Take();
}

std::optional<SctAck> SctAck::Decode(std::string_view body)
{
    SctAck ack;
    ByteReader reader(body);
    for (std::int32_t* field :
         {&ack.nextExpected, &ack.rttUs, &ack.delayFigure, &ack.freeBuffer, &ack.arrivalSpeed, &ack.linkCapacity})
        *field = reader.Big<std::int32_t>();
    if (body.size() != kAckWords * kWord || ack.nextExpected < 0)
        return std::nullopt;
    return ack;
}

std::string SctAck::Encode() const
{
    ByteWriter writer;
    for (const std::int32_t field : {nextExpected, rttUs, delayFigure, freeBuffer, arrivalSpeed, linkCapacity})
        writer.Big<std::int32_t>(field);
    return writer.Take();
}

bool SctLossEntry(ByteWriter& body, SctSeq first, SctSeq last)
{
    const bool isRange = first != last;
    if (body.Bytes().size() / kWord + (isRange ? 2 : 1) > kMaxNakWords)
        return false;
    if (isRange)
        body.Big<std::uint32_t>(static_cast<std::uint32_t>(first) | kSctLossRangeBit);
    body.Big<SctSeq>(last);
    return true;
}

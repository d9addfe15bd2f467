#include "sdk/startup/EchoProbe.h"

#include "platform/Clock.h"
#include "platform/Ipv4.h"
#include "platform/Log.h"
#include "runtime/Bytes.h"

#include <algorithm>
#include <atomic>

namespace {

enum Protocol : std::uint8_t { kIcmp = 1, kTcp = 6, kUdp = 17 };
enum IcmpType : std::uint8_t { kEchoReply = 0, kUnreachable = 3, kRedirect = 5, kEchoRequest = 8, kTimeExceeded = 11 };

constexpr std::int64_t kProbeMs = 5000;
constexpr std::int64_t kPacketWaitMs = 1000;

constexpr std::size_t kEchoRequestSize = 44;
constexpr std::size_t kChecksumOffset = 2;
constexpr std::size_t kShortestIpHeader = 20;
constexpr std::uint32_t kFragmentOffsetMask = 0x1FFF;

/// RFC 1071, over an even number of bytes.
std::uint16_t InternetChecksum(std::string_view message)
{
    std::uint32_t sum = 0;
    for (ByteReader words(message); words.Left() > 0;)
        sum += words.Big<std::uint16_t>();
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

const char* ProtocolName(std::uint8_t protocol)
{
    switch (protocol) {
    case kIcmp:
        return "ICMP";
    case kTcp:
        return "TCP";
    case kUdp:
        return "UDP";
    default:
        return "UNKNOW";
    }
}

std::uint32_t AddressInUse(const SeenPacket& packet)
{
    switch (packet.type) {
    case kEchoReply:
    case kUnreachable:
    case kTimeExceeded:
        return packet.destination;
    case kRedirect:
    case kEchoRequest:
        return packet.source;
    default:
        return 0;
    }
}

} // namespace

std::uint32_t ProbeByEcho(InterfaceWatch& watch, std::uint32_t destination)
{
    static std::atomic<std::uint16_t> probeCount{0};
    const std::uint16_t number = probeCount++;
    const std::int64_t startMs = MonotonicMs();
    if (!watch.SendIcmp(BuildEchoRequest(number, number, static_cast<std::uint32_t>(startMs)), destination)) {
        LogPrint(" send error \n ");
        return 0;
    }

    for (std::int64_t leftMs = kProbeMs; leftMs > 0; leftMs = startMs + kProbeMs - MonotonicMs()) {
        const std::string bytes = watch.NextPacket(std::chrono::milliseconds(std::min(leftMs, kPacketWaitMs)));
        const std::optional<SeenPacket> packet = ReadSeenPacket(bytes);
        if (!packet)
            continue;
        LogPrint("protocol type:%s  src addr:%s  dst addr:%s  type:%d   code:%d   ret:%zu\n",
                 ProtocolName(packet->protocol), MsIPv4IntToStr(packet->source).c_str(),
                 MsIPv4IntToStr(packet->destination).c_str(), packet->type, packet->code, bytes.size());
        if (const std::uint32_t address = OwnAddressIn(*packet, watch.Addresses()))
            return address;
    }
    return 0;
}

std::string BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, std::uint32_t clockMs)
{
    ByteWriter writer;
    writer.Big<std::uint8_t>(kEchoRequest).Zeros(3);
    writer.Little<std::uint16_t>(identifier).Little<std::uint16_t>(sequence).Little<std::uint32_t>(clockMs);
    std::string message = writer.Zeros(kEchoRequestSize - writer.Bytes().size()).Take();
    return message.replace(kChecksumOffset, 2, ByteWriter().Big<std::uint16_t>(InternetChecksum(message)).Bytes());
}

std::optional<SeenPacket> ReadSeenPacket(std::string_view bytes)
{
    SeenPacket packet;
    ByteReader reader(bytes);
    const auto versionAndWords = reader.Big<std::uint8_t>();
    const std::size_t headerLength = (versionAndWords & 0x0Fu) * 4;
    if (versionAndWords >> 4 != 4 || headerLength < kShortestIpHeader)
        return std::nullopt;
    reader.Skip(5); // service, length, identification
    const bool isLaterFragment = (reader.Big<std::uint16_t>() & kFragmentOffsetMask) != 0;
    reader.Skip(1); // time to live
    packet.protocol = reader.Big<std::uint8_t>();
    reader.Skip(2); // checksum
    packet.source = reader.Big<std::uint32_t>();
    packet.destination = reader.Big<std::uint32_t>();
    reader.Skip(headerLength - kShortestIpHeader);
    packet.type = reader.Big<std::uint8_t>();
    packet.code = reader.Big<std::uint8_t>();
    if (!reader.Ok() || isLaterFragment)
        return std::nullopt;
    return packet;
}

std::uint32_t OwnAddressIn(const SeenPacket& packet, const std::vector<std::uint32_t>& hostAddresses)
{
    const std::uint32_t address = packet.protocol == kIcmp ? AddressInUse(packet) : 0;
    return std::find(hostAddresses.begin(), hostAddresses.end(), address) != hostAddresses.end() ? address : 0;
}

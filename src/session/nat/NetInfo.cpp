#include "session/nat/NetInfo.h"

#include "runtime/Bytes.h"

std::string EncodeNetInfo(const NetInfo& info)
{
    ByteWriter writer;
    writer.Little<std::uint32_t>(info.id).Little<std::uint32_t>(static_cast<std::uint32_t>(info.natType));
    for (const NetAddr& address : {info.hostAddr[0], info.hostAddr[1], info.mapAddr[0], info.mapAddr[1]})
        writer.Little<std::uint16_t>(address.port).Little<std::uint16_t>(address.aux).Little<std::uint32_t>(address.ip);
    return writer.Take();
}

std::optional<NetInfo> DecodeNetInfo(std::string_view bytes)
{
    ByteReader reader(bytes);
    NetInfo info;
    info.id = reader.Little<std::uint32_t>();
    info.natType = static_cast<NatTypeCode>(reader.Little<std::uint32_t>());
    for (NetAddr* address : {&info.hostAddr[0], &info.hostAddr[1], &info.mapAddr[0], &info.mapAddr[1]})
        *address = {reader.Little<std::uint16_t>(), reader.Little<std::uint16_t>(), reader.Little<std::uint32_t>()};
    if (!reader.Ok())
        return std::nullopt;
    return info;
}

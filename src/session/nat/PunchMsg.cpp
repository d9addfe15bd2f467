#include "session/nat/PunchMsg.h"

#include "runtime/Bytes.h"

bool SendPunchMsg(MsSocket sock, const PunchMsg& message, Endpoint to)
{
    ByteWriter writer;
    for (const std::uint32_t word : {message.dstIp, message.dstPort, message.reserved,
                                     static_cast<std::uint32_t>(message.type), message.missionId, message.ownId})
        writer.Little<std::uint32_t>(word);
    return SendToMs(sock, writer.Bytes().data(), writer.Bytes().size(), to) > 0;
}

std::optional<PunchMsg> DecodePunchMsg(std::string_view datagram)
{
    ByteReader reader(datagram);
    const auto word = [&reader] { return reader.Little<std::uint32_t>(); };
    const PunchMsg message{word(), word(), word(), static_cast<PunchMsgType>(word()), word(), word()};
    if (!reader.Ok() || reader.Left() > 0)
        return std::nullopt;
    return message;
}

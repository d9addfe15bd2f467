#include "session/media/MediaFrame.h"

#include "runtime/Bytes.h"

std::optional<MediaFrameInfo> ParseMediaFrame(std::string_view body)
{
    MediaFrameInfo frame;
    ByteReader header(body);
    const auto extension = header.Little<std::uint32_t>();
    frame.frameType = header.Little<std::uint32_t>();
    frame.frameSerailNum = header.Little<std::uint32_t>();
    header.Skip(8);
    frame.msTimeStamp = header.Little<std::uint64_t>();
    frame.frameRate = header.Little<std::uint16_t>();
    header.Skip(6);
    frame.codecWord = header.Little<std::uint32_t>();
    const auto payloadLength = header.Little<std::uint32_t>();

    // The extension counts from the end of the first two fields, so it covers the rest of the header.
    ByteReader content(body);
    content.Skip(8);
    content.Skip(extension);
    frame.payload = content.Take(payloadLength);
    frame.body = body;
    if (!header.Ok() || !content.Ok())
        return std::nullopt;
    return frame;
}

// The bytes of a relay and media link. The first byte sets the size of the pieces in which the rest arrives; what is
// read out of it must not depend on that.
#include "Fuzz.h"
#include "session/media/MediaFrame.h"
#include "session/media/StreamFraming.h"
#include "support/Hex.h"

#include <algorithm>
#include <cstring>

namespace {

std::string PayloadOf(std::string_view body)
{
    // An exact copy, so that a read past the body cannot hide in the reader's spare room.
    const std::vector<char> exact(body.begin(), body.end());
    const auto frame = ParseMediaFrame({exact.data(), exact.size()});
    return frame ? std::string(frame->payload) : "dropped";
}

/// The first relay message opens the stream.
std::vector<std::string> Read(std::string_view bytes, std::size_t piece)
{
    StreamReader reader(StreamReader::Framing::Relay);
    std::vector<std::string> messages;
    while (!bytes.empty()) {
        const MsIoBuf room = reader.Room();
        Require(room.length > 0 && room.length < kMediaBodyLimit);
        const std::size_t count = std::min({room.length, bytes.size(), piece});
        std::memcpy(room.data, bytes.data(), count);
        bytes.remove_prefix(count);

        const StreamReader::Result result = reader.Filled(count);
        if (result == StreamReader::Result::Broken)
            break;
        if (result == StreamReader::Result::MediaBody)
            messages.push_back(PayloadOf(reader.Body()));
        if (result == StreamReader::Result::RelayBody) {
            messages.emplace_back(reader.Body());
            reader.SetFraming(StreamReader::Framing::Media);
        }
    }
    return messages;
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    const std::string heartbeat = Hex("78563412 00000000 00000000");
    const std::string bindAnswer = Hex("78563412 11010000 08000000 07000000 09000000");
    const std::string frame =
        Hex("CDAB4523 22000020 30000000 24000000 01000000 05000000") + std::string(28, '\1') + Hex("04000000 'data'");
    return {"\x05" + heartbeat + bindAnswer + frame + heartbeat + frame};
}

void FuzzOne(std::string_view input)
{
    if (input.empty())
        return;
    const std::size_t piece = static_cast<unsigned char>(input.front()) + 1U;
    input.remove_prefix(1);
    Require(Read(input, piece) == Read(input, input.size()));
}

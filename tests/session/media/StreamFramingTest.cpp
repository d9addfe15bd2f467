#include "session/media/StreamFraming.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

#include <cstring>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Framing = StreamReader::Framing;

/// Feeds the bytes in pieces of at most that size, and describes what came of them.
std::vector<std::string> Feed(StreamReader& reader, std::string_view bytes, std::size_t piece = SIZE_MAX)
{
    std::vector<std::string> results;
    while (!bytes.empty()) {
        const MsIoBuf room = reader.Room();
        const std::size_t count = std::min({room.length, bytes.size(), piece});
        std::memcpy(room.data, bytes.data(), count);
        bytes.remove_prefix(count);
        const StreamReader::Result result = reader.Filled(count);
        if (result == StreamReader::Result::Broken)
            return {"broken"};
        if (result != StreamReader::Result::NeedMore)
            results.push_back((result == StreamReader::Result::MediaBody ? "media " : "relay ") +
                              std::string(reader.Body()));
    }
    return results;
}

TEST(StreamFraming, BodiesComeOutWholeHoweverTheBytesAreCut)
{
    const std::string stream = Hex("CDAB4523 22000020 14000000 'a rather longer body'"
                                   "78563412 14010000 FFFFFFFF" // A heartbeat, whatever it announces.
                                   "CDAB4523 22000020 01000000 'x'");
    for (std::size_t piece = 1; piece <= 21; ++piece) {
        StreamReader reader(Framing::Media);
        EXPECT_THAT(Feed(reader, stream, piece), ElementsAre("media a rather longer body", "media x")) << piece;
    }
}

TEST(StreamFraming, ChecksEachHead)
{
    const struct {
        Framing framing;
        const char* head;
        bool accepted;
    } cases[] = {
        {Framing::Media, "CDAB4523 22000020 FFFF1700", true},  {Framing::Media, "CDAB4523 22000020 00001800", false},
        {Framing::Media, "CDAB4523 22000020 00000000", false}, {Framing::Media, "CDAB4523 22000020 FFFFFFFF", false},
        {Framing::Media, "CDAB4523 32000020 10000000", false}, {Framing::Media, "2345ABCD 22000020 10000000", false},
        {Framing::Relay, "78563412 EFBEADDE FF1F0000", true},  {Framing::Relay, "78563412 00000000 00000000", true},
        {Framing::Relay, "78563412 11010000 00200000", false}, {Framing::Relay, "78563412 11010000 FFFFFFFF", false},
        {Framing::Relay, "CDAB4523 22000020 08000000", false},
    };
    for (const auto& test : cases) {
        StreamReader reader(test.framing);
        EXPECT_EQ(Feed(reader, Hex(test.head)).empty(), test.accepted) << test.head;
    }
}

TEST(StreamFraming, TheSwitchToMediaMayFallInsideARelayMessage)
{
    StreamReader reader(Framing::Relay);
    EXPECT_THAT(Feed(reader, Hex("78563412 11010000 08000000 'bind'")), IsEmpty());
    reader.SetFraming(Framing::Media);
    EXPECT_THAT(Feed(reader, Hex("'done' CDAB4523 22000020 01000000 'x'")), ElementsAre("relay binddone", "media x"));
}

TEST(StreamFraming, OneBufferServesEveryBodyUpToTwiceTheSize)
{
    StreamReader reader(Framing::Media);
    const auto bufferFor = [&](std::size_t length) {
        Feed(reader, EncodeStreamHead(kMediaHead, kStreamTypeFrame, length) + std::string(length, 'x'));
        return static_cast<const void*>(reader.Body().data());
    };
    const void* first = bufferFor(1000);
    EXPECT_EQ(bufferFor(10), first);
    EXPECT_EQ(bufferFor(2000), first);
}

} // namespace

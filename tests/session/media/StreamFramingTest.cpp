#include "session/media/StreamFraming.h"
#include "peers/Footage.h"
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

TEST(StreamFraming, ALinkGivesBackABufferThatALargeBodyNeededOnceSmallerOnesFollow)
{
    constexpr std::size_t kKey = 1500000;
    constexpr std::size_t kSmall = 2000;
    constexpr std::size_t kSlack = 64;
    const struct {
        std::vector<std::size_t> lengths;
        /// What the buffer holds after the last of them.
        std::size_t leastBytes;
        std::size_t mostBytes;
    } cases[] = {
        // Up to the kept size, a buffer serves every body that fits.
        {{kSmall, 10}, kSmall, kSmall + kSlack},
        {{kKeptBodyBytes, 10}, kKeptBodyBytes, kKeptBodyBytes + kSlack},
        // A key frame's buffer is its own size, not twice it, and goes with the next frame of less than half.
        {{kSmall, kKey}, kKey, kKey + kSlack},
        {{kKey, kSmall}, kSmall, kSmall + kSlack},
        {{kKey, kSmall, kKey, 10}, 10, kSlack},
        {{kKey, kKey / 2 - 1}, kKey / 2 - 1, kKey / 2 + kSlack},
        // Bodies of similar sizes beyond it share one buffer.
        {{kKey, kKey / 2 + 1}, kKey, kKey + kSlack},
    };
    for (const auto& test : cases) {
        const std::string description = testing::PrintToString(test.lengths);
        StreamReader reader(Framing::Media);
        for (const std::size_t length : test.lengths) {
            const std::string body = peers::Pattern(length, length);
            const auto delivered =
                Feed(reader, EncodeStreamHead(kMediaHead, kStreamTypeFrame, length) + body, 64 << 10);
            ASSERT_EQ(delivered.size(), 1U) << description;
            ASSERT_TRUE(delivered.front() == "media " + body) << description;
        }
        EXPECT_GE(reader.BufferBytes(), test.leastBytes) << description;
        EXPECT_LE(reader.BufferBytes(), test.mostBytes) << description;
    }
}

} // namespace

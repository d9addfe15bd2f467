#include "signalling/tars/TarsInputStream.h"
#include "signalling/tars/TarsOutputStream.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

using namespace tars;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

template <class Value>
std::string Written(const Value& value, Tag tag)
{
    TarsOutputStream os;
    os.write(value, tag);
    return ToHex(os.getByteBuffer());
}

template <class Value>
Value Read(std::string_view hex, Tag tag = 0)
{
    const std::string bytes = Hex(hex);
    Value value{};
    TarsInputStream(bytes).read(value, tag, true);
    return value;
}

std::string ReadBytes(std::string_view hex, Tag tag = 0)
{
    const std::string bytes = Hex(hex);
    std::string value;
    TarsInputStream(bytes).readBytes(value, tag, true);
    return value;
}

/// A record whose reader knows only the optional tag 9.
struct Ninth {
    std::int32_t value = -1;

    void readFrom(TarsInputStream& is) { is.read(value, 9, false); }
};

template <class Error, class Action>
void ExpectError(Action action, const char* text)
{
    EXPECT_THAT(action, ThrowsMessage<Error>(StrEq(text)));
}

} // namespace

TEST(TarsCodec, IntegersTakeTheirNarrowestForm)
{
    const struct {
        std::int64_t value;
        Tag tag;
        const char* hex;
    } cases[] = {
        {0, 3, "3C"},
        {-1, 0, "00 FF"},
        {127, 14, "E0 7F"},
        {-128, 15, "F0 0F 80"},
        {128, 255, "F1 FF 00 80"},
        {-129, 1, "11 FF 7F"},
        {32767, 1, "11 7F FF"},
        {-32768, 1, "11 80 00"},
        {32768, 2, "22 00 00 80 00"},
        {2147483647, 2, "22 7F FF FF FF"},
        {-2147483648LL, 2, "22 80 00 00 00"},
        {2147483648LL, 2, "23 00 00 00 00 80 00 00 00"},
        {-2147483649LL, 2, "23 FF FF FF FF 7F FF FF FF"},
    };
    for (const auto& [value, tag, hex] : cases) {
        EXPECT_EQ(Written(value, tag), hex);
        EXPECT_EQ(Read<std::int64_t>(hex, tag), value) << hex;
    }
}

TEST(TarsCodec, UnsignedFieldsTravelInTheNextWiderForm)
{
    EXPECT_EQ(Written(std::uint16_t{0xFFFF}, 0), "02 00 00 FF FF");
    EXPECT_EQ(Written(std::uint32_t{0xFFFFFFFF}, 0), "03 00 00 00 00 FF FF FF FF");
    EXPECT_EQ(Read<std::uint16_t>("02 00 01 FF FE"), 0xFFFE);
    EXPECT_EQ(Read<std::uint32_t>("03 00 00 00 01 80 00 00 00"), 0x80000000U);
    EXPECT_EQ(Read<std::uint32_t>("00 FF"), 0xFFFFFFFFU);
}

TEST(TarsCodec, TextsBytesAndMaps)
{
    EXPECT_EQ(Written("", 1), "16 00");
    for (const auto& [length, head] : {std::pair{255, "16 FF "}, std::pair{256, "17 00 00 01 00 "}}) {
        const std::string text(length, 'x');
        EXPECT_EQ(Written(text, 1), head + ToHex(text));
        EXPECT_EQ(Read<std::string>(head + ToHex(text), 1), text);
    }

    TarsOutputStream os;
    os.writeBytes("", 1);
    os.writeBytes("A", 2);
    os.writeBytesMap({{"k", "v"}}, 3);
    EXPECT_EQ(ToHex(os.getByteBuffer()), "2D 00 00 01 41 38 00 01 06 01 6B 1D 00 00 01 76");
    EXPECT_EQ(ReadBytes("2D 00 00 01 41", 2), "A");
    EXPECT_EQ(ReadBytes("09 00 03 00 41 0C 00 FF"), Hex("41 00 FF"));
    // Other writers spell an empty array out.
    for (const char* empty : {"0D 00 0C", "0D 00 00 00", "0D 00 02 00 00 00 00", "09 0C"})
        EXPECT_EQ(ReadBytes(empty), "") << empty;

    EXPECT_EQ(Written(StringMap{{"\xC3", "2"}, {"a", "1"}}, 0), "08 00 02 06 01 61 16 01 31 06 01 C3 16 01 32");
    EXPECT_EQ(Read<StringMap>("08 00 02 06 01 'a' 16 01 '1' 06 01 'a' 16 01 '2'"), (StringMap{{"a", "1"}}));
}

TEST(TarsCodec, UnknownFieldsOfEveryTypeAreSkipped)
{
    // Each value holds 0B or 90, which a skip of the wrong length would take for the end or for tag 9.
    for (const std::string field :
         {"10 0B", "11 90 0B", "12 90 0B 90 0B", "13 90 0B 90 0B 90 0B 90 0B", "14 90 0B 90 0B",
          "15 90 0B 90 0B 90 0B 90 0B", "16 02 90 0B", "17 00 00 00 02 90 0B", "18 00 01 00 0B 16 01 90",
          "19 00 02 00 0B 0A 90 01 0B", "1A 90 01 AA 0B 0B", "1C", "1D 00 00 02 90 0B", "1D 00 0C"}) {
        const std::string bytes = Hex("0A" + field + "90 2A F0 20 0B 0B 10 07");
        TarsInputStream is(bytes);
        Ninth record;
        std::int32_t following = 0;
        is.read(record, 0, true);
        is.read(following, 1, true);
        EXPECT_EQ(record.value, 42) << field;
        EXPECT_EQ(following, 7) << field;
    }
    EXPECT_EQ(Read<Ninth>("0A 10 01 A0 05 0B").value, -1);
}

TEST(TarsCodec, ErrorsSayWhatIsWrong)
{
    using Absent = TarsDecodeRequireNotExist;
    ExpectError<Absent>([] { Read<std::int32_t>("10 01 30 01", 2); }, "require field not exist, tag: 2");
    ExpectError<Absent>([] { Read<std::int8_t>("", 1); }, "require field not exist, tag: 1.");
    ExpectError<Absent>([] { Read<std::string>("0E 16 00", 1); }, "require field not exist, tag: 1");

    using Mismatch = TarsDecodeMismatch;
    ExpectError<Mismatch>([] { Read<std::int8_t>("01 00 01"); }, "read 'Char' type mismatch, tag: 0, get type: 1.");
    ExpectError<Mismatch>([] { Read<std::int16_t>("02"); }, "read 'Short' type mismatch, tag: 0, get type: 2.");
    ExpectError<Mismatch>([] { Read<Ninth>("0A 93"); }, "read 'Int32' type mismatch, tag: 9, get type: 3.");
    ExpectError<Mismatch>([] { Read<std::int64_t>("04"); }, "read 'Int64' type mismatch, tag: 0, get type: 4.");
    ExpectError<Mismatch>([] { Read<std::string>("0C"); }, "read 'string' type mismatch, tag: 0, get type: 12.");
    ExpectError<Mismatch>([] { Read<StringMap>("09"); }, "read 'map' type mismatch, tag: 0, get type: 9.");
    ExpectError<Mismatch>([] { Read<Ninth>("0B"); }, "read 'struct' type mismatch, tag: 0, get type: 11.");
    ExpectError<Mismatch>([] { ReadBytes("06 00"); }, "type mismatch, tag: 0, type: 6");
    ExpectError<Mismatch>([] { ReadBytes("0D 01"); }, "type mismatch, tag: 0, type: 13, 1");
    ExpectError<Mismatch>([] { Read<Ninth>("0A AE 0B"); }, "skipField with invalid type, type value:14.");
    ExpectError<Mismatch>([] { Read<Ninth>("0A AD 02"); }, "skipField with invalid type, type value: 13, 2.");

    using Invalid = TarsDecodeInvalidValue;
    ExpectError<Invalid>([] { Read<std::string>("07 80 00 00 00"); }, "invalid string size, tag: 0, size: -2147483648");
    ExpectError<Invalid>([] { ReadBytes("09 00 FF"); }, "invalid size, tag: 0, type: 9, size: -1");
    ExpectError<Invalid>([] { ReadBytes("0D 00 00 FE"); }, "invalid size, tag: 0, type: 13, 0, size: -2");
    ExpectError<Invalid>([] { Read<StringMap>("08 00 FF"); }, "invalid map, tag: 0, size: -1");
}

TEST(TarsCodec, ACountBeyondTheInputFailsBeforeAnythingIsAllocated)
{
    using End = TarsDecodeException;
    ExpectError<End>([] { ReadBytes("09 02 7F FF FF FF"); }, "buffer overflow when peekBuf, over 6.");
    ExpectError<End>([] { ReadBytes("0D 00 02 7F FF FF FF"); }, "buffer overflow when peekBuf, over 7.");
    ExpectError<End>([] { Read<StringMap>("08 02 7F FF FF FF"); }, "buffer overflow when peekBuf, over 6.");
    ExpectError<End>([] { Read<std::string>("07 06 00 00 00"); }, "buffer overflow when peekBuf, over 5.");
}

TEST(TarsCodec, AFieldThatCannotBeSkippedFailsItsRecord)
{
    const std::string deep = std::string(200000, '\x0A') + std::string(200000, '\x0B');
    const std::string fields[] = {
        Hex("07 FF FF FF FB"),    // would move the position back to its own head
        Hex("0D 00 00 FC"),       // likewise
        Hex("08 02 7F FF FF FF"), // twice this count overflows
        Hex("09 00 FF"),          Hex("06 05"), deep,
    };
    for (const std::string& field : fields) {
        const std::string record = Hex("0A") + field + Hex("90 2A 0B");
        EXPECT_THROW(Decode<Ninth>(record), TarsDecodeException) << ToHex(field.substr(0, 8));
    }
}

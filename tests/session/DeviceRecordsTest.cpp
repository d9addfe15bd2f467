#include "session/DeviceRecords.h"

#include "signalling/TryDecode.h"
#include "signalling/tars/TarsOutputStream.h"
#include "support/Hex.h"

#include <gtest/gtest.h>

// The records of the session's own commands are pinned where those are tested.
TEST(DeviceRecords, RequestsHaveTheseBytes)
{
    using tars::Encode;
    const std::pair<std::string, const char*> cases[] = {
        {Encode(R2019{}), "0A 1C 0B"},
        {Encode(R2019{2, 0xC0A80102, 40000, 5, -1}),
         "0A 10 02 23 00000000C0A80102 32 00009C40 40 05 53 00000000FFFFFFFF 0B"},
        {Encode(R2038{}), "0A 1C 2C 3C 4C 5C 6C 0B"},
        // West of Greenwich: the time zone travels unsigned.
        {Encode(R2038{1, -18000, 0x18BCFE56800, 0x18BCFE56801, 4, 2, 1}),
         "0A 10 01 23 00000000FFFFB9B0 33 0000018BCFE56800 43 0000018BCFE56801 50 04 60 02 70 01 0B"},
        {Encode(RRecord{}), "0A 1C 2C 3C 4C 5C 7C 0B"},
        {Encode(RRecord{1, 28800, 3, 4, 10, 2, 7}), "0A 10 01 21 7080 30 03 40 04 50 0A 62 00020000 70 07 0B"},
        {Encode(R203E{}), "0A 0B"},
        {Encode(R203E{3, 2, 1}), "0A 10 03 20 02 30 01 0B"},
        {Encode(RStream{}), "0A 1C 2C 0B"},
        {Encode(RPause{}), "0A 1C 0B"},
        {Encode(RPause{3, 2, 1}), "0A 10 03 20 02 30 01 0B"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(ToHex(bytes), ToHex(Hex(expected)));
}

TEST(DeviceRecords, AnswersSkipUnknownFieldsAndDefaultOptionalOnes)
{
    EXPECT_EQ(TryDecode<R2100>(Hex("0A 10 01 20 FE 30 05 46 02 'hi' 0B")).value().resultCode, -2);
    EXPECT_EQ(TryDecode<R201A>(Hex("0A 10 01 0B")).value().result, 0);
    EXPECT_EQ(TryDecode<R201A>(Hex("0A 10 01 23 00000000C0A80102 60 07 0B")).value().result, 7);
    EXPECT_TRUE(TryDecode<R203D>(Hex("0A 0B")));
    EXPECT_TRUE(TryDecode<R2039>(Hex("0A 1C 2C 3C 4C 0B")));

    const R2039 page = TryDecode<R2039>(Hex("0A 10 01 20 02 30 19 40 01 5D 00 00 02 'ab' 0B")).value();
    EXPECT_EQ(page.total, 25u);
    EXPECT_EQ(page.count, 1u);
    EXPECT_EQ(page.records, "ab");
}

TEST(DeviceRecords, AnswersWithoutARequiredFieldDoNotDecode)
{
    for (const char* bytes : {"", "1C 2C", "0A 1C 0B", "0A 2C 0B", "0A 1C 2C", "0A 1C 26 00 0B"})
        EXPECT_FALSE(TryDecode<R2100>(Hex(bytes))) << bytes;
    EXPECT_FALSE(TryDecode<R201A>(Hex("0A 6C 0B")));
    EXPECT_FALSE(TryDecode<R2039>(Hex("0A 1C 2C 30 01 40 01 0B")));
    EXPECT_FALSE(TryDecode<R2039>(Hex("0A 1C 3C 4C 0B")));
}

#include "signalling/Records.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

using testing::FieldsAre;

namespace {

template <class Record>
void ExpectWritten(const Record& record, std::string_view hex)
{
    EXPECT_EQ(ToHex(tars::Encode(record)), ToHex(Hex(hex)));
}

/// Reads the record of these fields, and checks that exactly those which start with '?' may be left out.
template <class Record>
Record ReadFields(const std::vector<std::string>& fields)
{
    const auto without = [&](const std::string* omitted) {
        std::string hex = "0A";
        for (const std::string& field : fields)
            hex += &field == omitted ? "" : field.substr(field[0] == '?' ? 1 : 0);
        return Hex(hex + "0B");
    };
    for (const std::string& field : fields) {
        if (field[0] == '?')
            EXPECT_NO_THROW(tars::Decode<Record>(without(&field))) << field;
        else
            EXPECT_THROW(tars::Decode<Record>(without(&field)), tars::TarsDecodeRequireNotExist) << field;
    }
    return tars::Decode<Record>(without(nullptr));
}

} // namespace

TEST(SignallingRecords, AreWrittenByteForByte)
{
    ExpectWritten(RouterMsg{0, 0x1005, ""}, "0A 0C 11 10 05 0B");
    ExpectWritten(RouterMsg{0x201, 0x8001, "p"}, "0A 01 02 01 12 00 00 80 01 2D 00 00 01 'p' 0B");
    ExpectWritten(TransMessage{}, "0A 1C 2C 3C 4C 56 00 6C 76 00 8C 9C 0B");
    ExpectWritten(TransMessage{-2, 0x2010, 3, 0x80000000, "D", 6, "t", 8, 9, "p"},
                  "0A 10 FE 21 20 10 30 03 43 00 00 00 00 80 00 00 00 56 01 'D' 60 06 76 01 't' 80 08 90 09"
                  "AD 00 00 01 'p' 0B");
    ExpectWritten(LoginReq{}, "0A 16 00 2C 0B");
    ExpectWritten(LoginReq{"u", 4, "s", "h", "f", "x"},
                  "0A 16 01 'u' 20 04 36 01 's' 46 01 'h' 56 01 'f' 66 01 'x' 0B");
    ExpectWritten(UserServiceAddr{"g", 2, "m", 4, "r", 6}, "0A 16 01 'g' 20 02 36 01 'm' 40 04 56 01 'r' 60 06 0B");
    ExpectWritten(DeviceInfoReq{"D"}, "0A 16 01 'D' 2C 30 01 0B");
    ExpectWritten(DeviceInfoReq{"D", 1, 1}, "0A 16 01 'D' 20 01 30 01 0B");
}

TEST(SignallingRecords, AreReadWithTheirRequiredFields)
{
    EXPECT_THAT(ReadFields<RouterMsg>({"01 01 02", "11 10 06", "2D 00 00 01 'p'"}), FieldsAre(0x102, 0x1006, "p"));
    EXPECT_THAT(ReadFields<TransMessage>({"10 01", "21 20 11", "33 00 00 00 00 80 00 00 03", "40 04", "56 01 'D'",
                                          "60 06", "76 01 't'", "80 08", "90 09", "?AD 00 00 01 'p'"}),
                FieldsAre(1, 0x2011, 0x80000003, 4, "D", 6, "t", 8, 9, "p"));
    EXPECT_THAT(ReadFields<LoginResp>({"10 4D", "?20 01", "?32 00 00 9C 40"}), FieldsAre(77, 1, 40000));
    EXPECT_THAT(ReadFields<TransAck>({"10 4D"}), FieldsAre(77));
    EXPECT_THAT(ReadFields<SessionResp>({"10 05", "26 01 'a'", "30 03", "46 01 'b'"}), FieldsAre(5, "a", 3, "b"));
    EXPECT_THAT(ReadFields<UserServiceAddr>({"16 01 'g'", "20 02", "36 01 'm'", "40 04", "56 01 'r'", "60 06"}),
                FieldsAre("g", 2, "m", 4, "r", 6));
    EXPECT_THAT(
        ReadFields<DeviceInfoResp>({"16 01 'a'", "?20 02", "?36 01 'c'", "?40 04", "?50 05", "60 01", "?76 01 'v'"}),
        FieldsAre("a", 2, "c", 4, 5, 1, "v"));
}

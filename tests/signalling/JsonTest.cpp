#include "signalling/Json.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Json, NestingIsBoundedButBracketsInStringsAreText)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(nested(kMaxJsonDepth), document));
    EXPECT_FALSE(ParseJson(nested(kMaxJsonDepth + 1), document));
    EXPECT_FALSE(ParseJson(nested(1'000'000), document));
    EXPECT_TRUE(ParseJson(R"(["\")" + std::string(1000, '[') + R"("])", document));
}

TEST(Json, MembersOfAnotherTypeOrRangeAreAbsent)
{
    using namespace std::string_view_literals;
    rapidjson::Document document;
    ASSERT_TRUE(ParseJson("{\"minus\":-1,\"big\":2147483648,\"real\":1.5,\"text\":\"7\"}\0ignored"sv, document));
    EXPECT_EQ(JsonInt(document, "minus"), -1);
    EXPECT_EQ(JsonUint(document, "big"), 2147483648U);
    EXPECT_EQ(JsonString(document, "text"), "7");
    EXPECT_FALSE(JsonUint(document, "minus") || JsonInt(document, "big") || JsonInt64(document, "real") ||
                 JsonInt(document, "text") || JsonString(document, "minus") || JsonInt(document, "absent") ||
                 JsonInt(document["text"], "text"));
}

TEST(Json, NumbersAreReadToTheNearestDoubleAndWrittenAgainAsThatDouble)
{
    for (const char* number : {"3.9999999999999996", "0.30000000000000004441", "1.7976931348623157e308", "-4.9e-324",
                               "1e-400", "18446744073709551616", "-9223372036854775809", "9007199254740993"}) {
        rapidjson::Document document;
        ASSERT_TRUE(ParseJson(std::string("[") + number + "]", document)) << number;
        const double meant = std::strtod(number, nullptr);
        EXPECT_EQ(document[0].GetDouble(), meant) << number;
        ASSERT_TRUE(ParseJson(WriteJson(document), document));
        EXPECT_EQ(document[0].GetDouble(), meant) << number;
    }
}

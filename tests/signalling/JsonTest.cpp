#include "signalling/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

TEST(Json, NumbersAtTheEdgesOfADoubleReadAsTheCLibraryReadsThemAndThoseBeyondItAreRefused)
{
    const std::string zeros(400, '0');
    const std::string digits(800, '9');
    for (const std::string& number : std::vector<std::string>{
             // The largest double, the halfway point above it, and beyond.
             "1.7976931348623157e308", "1.7976931348623158079e308", "1.797693134862315807e308",
             "1.79769313486231581e308", "-1.79769313486231581e308", "1.797693134862315808e308", "1e309", "-1e309",
             "0.1e310", "1" + zeros + "e-92", "1" + zeros, "-1" + zeros + ".5", digits + "e-492",
             "1e99999999999999999999", "-9e+2147483648",
             // The smallest double, the halfway point below it, and beyond.
             "4.9406564584124654e-324", "2.4703282292062328e-324", "2.47032822920623272e-324",
             "-2.47032822920623272e-324", "2.4703282292062327209e-324", "1e-400", "-1e-400", "1e-99999999999999999999",
             "0." + zeros + "1", "0." + zeros + "1e75", digits + "e-1124", "10e-325",
             // Zero and exact values with exponents or mantissas that no double holds.
             "0e400", "-0e216043", "0.0E+99999999999", "1" + zeros + "e-400", "-1" + zeros + ".0e-400",
             "0." + zeros + "1e401", "0." + zeros + "25e+401"}) {
        rapidjson::Document document;
        const double meant = std::strtod(number.c_str(), nullptr);
        const bool isFinite = meant < HUGE_VAL && meant > -HUGE_VAL;
        const bool isParsed = ParseJson("[" + number + "]", document);
        EXPECT_EQ(isParsed, isFinite) << number;
        if (!isParsed || !isFinite)
            continue;
        const double read = document[0].GetDouble();
        EXPECT_EQ(std::memcmp(&read, &meant, sizeof read), 0) << number << ": " << read << " for " << meant;
        ASSERT_TRUE(ParseJson(WriteJson(document), document)) << number;
        EXPECT_EQ(document[0].GetDouble(), meant) << number;
    }
}

TEST(Json, TextThatIsNoNumberOfTheGrammarIsASyntaxError)
{
    rapidjson::Document document;
    for (const char* text : {"01",       "-01",  "1.",    ".5",  "-",     "+1",        "1e",  "1e+",  "--1",
                             "1.5.3",    "0x10", "1e5e5", "1-2", "[1 2]", "[1e400 2]", "[-]", "[1,]", "{\"a\":1e400e}",
                             "Infinity", "-NaN", "[0 0]"})
        EXPECT_FALSE(ParseJson(text, document)) << text;
    // Numbers inside strings stay text, and the ones around them keep their order.
    ASSERT_TRUE(ParseJson(R"([1e-400,"0e400 \" 01",-0.5e1,"",7,{"k1":2e0}])", document));
    EXPECT_EQ(WriteJson(document), R"([0.0,"0e400 \" 01",-5.0,"",7,{"k1":2.0}])");
}

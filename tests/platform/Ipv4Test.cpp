#include "platform/Ipv4.h"

#include <gtest/gtest.h>

TEST(Ipv4, ReadsAndWritesDottedText)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"192.168.1.10", 0xC0A8010A},
        {"255.255.255.255", 0xFFFFFFFF},
        {"1.2.3.", 0x01020300},
        {"0255.0.0.1", 0xFF000001},
        {"00001.2.3.4", 0},
        {"256.1.1.1", 0},
        {"1..2.3", 0},
        {"1.2.3.4.5", 0},
        {"1.2.3", 0},
        {"1.2.3.4 ", 0},
        {"a.b.c.d", 0},
        {"", 0},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(MsIPv4StrToInt(text), address) << text;
    EXPECT_EQ(MsIPv4IntToStr(0xC0A8010A), "192.168.1.10");
}

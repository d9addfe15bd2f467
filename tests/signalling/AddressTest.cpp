#include "signalling/AddressSettings.h"
#include "signalling/IpAddrAbout.h"

#include <gtest/gtest.h>

TEST(Addresses, OnlyAnIPv6LiteralIsIPv6)
{
    EXPECT_TRUE(IpAddrAbout::IsIPV6("2001:db8::7"));
    for (const char* text : {"192.0.2.7", "localhost", "nowhere.invalid", "192.0.2.7:80", ""})
        EXPECT_FALSE(IpAddrAbout::IsIPV6(text)) << text;
}

TEST(Addresses, TheRegionLocalAddressIsCutAndSurvivesNull)
{
    SetRgnLocalIP(std::string(70, 'x').c_str());
    EXPECT_EQ(GetRgnLocalIP(), std::string(63, 'x'));
    SetRgnLocalIP("192.0.2.7");
    SetRgnLocalIP(nullptr);
    EXPECT_STREQ(GetRgnLocalIP(), "192.0.2.7");
}

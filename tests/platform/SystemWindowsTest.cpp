#include "platform/System.h"

#include "support/Process.h"

#include <gtest/gtest.h>

TEST(SystemTest, ReadsTheWindowsVersion)
{
    const std::optional<WindowsVersion> version = GetWindowsVersion();
    ASSERT_TRUE(version);
    EXPECT_GE(version->majorVersion * 100 + version->minorVersion, 601u);
    EXPECT_EQ(version->platformId, 2u);
}

TEST(SystemTest, ReadsTheBiasOfStandardTime)
{
    if (!UnderWine())
        GTEST_SKIP() << "The zone is known only when scripts/under-wine has set it.";
    EXPECT_EQ(TimeZoneBiasMinutes(), 210);
}

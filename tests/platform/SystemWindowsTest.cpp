#include "platform/System.h"

#include <gtest/gtest.h>

TEST(SystemTest, ReadsTheWindowsVersion)
{
    const std::optional<WindowsVersion> version = GetWindowsVersion();
    ASSERT_TRUE(version);
    EXPECT_GE(version->majorVersion * 100 + version->minorVersion, 601u);
    EXPECT_EQ(version->platformId, 2u);
}

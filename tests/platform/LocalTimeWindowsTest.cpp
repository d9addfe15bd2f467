#include "platform/Zones.h"

#include "support/Process.h"

namespace {

using LocalTimeTest = testing::TestWithParam<Zone>;

// The system's zone is the one that counts, not the C library's reading of TZ, which knows no zone names. Under Wine
// the system's zone is that of the Unix process that started the program, so each zone is a run of its own, with TZ
// set from outside (tests/CMakeLists.txt), and the same TZ then reaches the C library too.
TEST_P(LocalTimeTest, TheOffsetAndTheClockFollowTheSystemsZoneAtEachMoment)
{
    if (!UnderWine() || EnvironmentValue("TZ") != GetParam().tz)
        GTEST_SKIP() << "The system's zone is not " << GetParam().tz;
    if (!GetParam().underWine)
        GTEST_SKIP() << "Wine has other rules for " << GetParam().tz;
    EXPECT_EQ(Seen(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeTest, Zones(), ZoneName);

} // namespace

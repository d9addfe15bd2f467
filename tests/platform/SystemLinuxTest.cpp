#include "platform/System.h"

#include "support/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Zone = std::pair<const char*, int>;
using TimeZoneTest = testing::TestWithParam<Zone>;

// A process reads its zone once, so each is tried in a new one. At any date one of the last two has summer time.
TEST_P(TimeZoneTest, TheBiasIsThatOfStandardTime)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetEnv("TZ", GetParam().first);
    EXPECT_EXIT(std::exit(std::fprintf(stderr, "[%d]", TimeZoneBiasMinutes()) < 0), testing::ExitedWithCode(0),
                "\\[" + std::to_string(GetParam().second) + "\\]");
}

INSTANTIATE_TEST_SUITE_P(Zones, TimeZoneTest,
                         testing::Values(Zone{"IST-5:30", -330}, Zone{"NST3:30NDT,M3.2.0,M11.1.0", 210},
                                         Zone{"AEST-10AEDT,M10.1.0,M4.1.0/3", -600}));

} // namespace

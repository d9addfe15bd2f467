#include "platform/Zones.h"

#include "support/Process.h"

#include <cstdlib>

namespace {

using LocalTimeTest = testing::TestWithParam<Zone>;

// A process reads its zone once, so each is tried in a new one.
TEST_P(LocalTimeTest, TheOffsetAndTheClockFollowTheZoneAtEachMoment)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetEnv("TZ", GetParam().tz);
    const auto report = [] {
        std::fprintf(stderr, "<%s>", Seen().c_str());
        std::exit(0);
    };
    EXPECT_EXIT(report(), testing::ExitedWithCode(0), std::string("<") + GetParam().expected + ">");
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeTest, Zones(), ZoneName);

} // namespace

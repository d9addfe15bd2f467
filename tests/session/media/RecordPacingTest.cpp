#include "session/media/RecordPacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RecordPacing, AsksOnceNearTheEndOfEachStretch)
{
    constexpr std::int64_t kStart = 1'700'000'000'000;
    const struct {
        const char* name;
        std::uint32_t durationSec;
        std::vector<std::int64_t> frames; // Milliseconds after the start.
        std::vector<std::int64_t> asking;
    } cases[] = {
        {"window edges", 10, {0, 8999, 9000, 9040, 10999, 18999, 19000, 20000, 30999}, {9000, 19000, 30999}},
        {"a gap over the window stalls", 10, {8999, 11000, 19000}, {}},
        {"frames before the start", 1, {-1000, -1, 0}, {0}},
        {"no duration", 0, {-1, 0, 40, 999, 1000}, {0, 40, 999}},
        {"milliseconds beyond 32 bits", 5'000'000, {705'032'704, 4'999'999'000}, {4'999'999'000}},
    };
    for (const auto& test : cases) {
        RecordPacing pacing(kStart, test.durationSec);
        std::vector<std::int64_t> asking;
        for (const std::int64_t frame : test.frames) {
            if (pacing.IsDue(static_cast<std::uint64_t>(kStart + frame))) {
                asking.push_back(frame);
                pacing.Advance();
            }
        }
        EXPECT_EQ(asking, test.asking) << test.name;
    }
}

} // namespace

// Time zones whose rules are unusual, and what the local clock shows in each at two moments, one in each half of the
// year. For the local time tests of both systems.
#pragma once

#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

constexpr std::int64_t kJanuary = 1800014400; // 2027-01-15 12:00 UTC
constexpr std::int64_t kJuly = 1815652800;    // 2027-07-15 12:00 UTC

struct Zone {
    const char* name;
    const char* tz;
    /// Offset and clock at each moment.
    const char* expected;
    /// Whether Wine, which takes the zone of its Windows programs from a table of its own, has these rules.
    bool underWine = true;
};

/// The offset in seconds and the clock, as a zone shows them: "-12600 08:30,-9000 09:30".
inline std::string Seen()
{
    std::string seen;
    for (const std::int64_t moment : {kJanuary, kJuly}) {
        const std::tm local = LocalTime(moment);
        char clock[40];
        std::snprintf(clock, sizeof clock, "%s%d %02d:%02d", seen.empty() ? "" : ",",
                      static_cast<int>(LocalUtcOffset(moment)), local.tm_hour, local.tm_min);
        seen += clock;
    }
    return seen;
}

inline auto Zones()
{
    return testing::Values(Zone{"Utc", "UTC", "0 12:00,0 12:00"},
                           // Half an hour, and summer time in the north.
                           Zone{"StJohns", "America/St_Johns", "-12600 08:30,-9000 09:30"},
                           Zone{"StJohnsRule", "NST3:30NDT,M3.2.0,M11.1.0", "-12600 08:30,-9000 09:30"},
                           // Summer time in the south, in January.
                           Zone{"Adelaide", "Australia/Adelaide", "37800 22:30,34200 21:30"},
                           Zone{"SydneyRule", "AEST-10AEDT,M10.1.0,M4.1.0/3", "39600 23:00,36000 22:00"},
                           Zone{"Kolkata", "Asia/Kolkata", "19800 17:30,19800 17:30"},
                           // Three quarters of an hour, and the next day.
                           Zone{"Chatham", "Pacific/Chatham", "49500 01:45,45900 00:45"},
                           // Standard time in summer and a negative saving in winter.
                           Zone{"Dublin", "Europe/Dublin", "0 12:00,3600 13:00", false},
                           Zone{"DublinRule", "IST-1GMT0,M10.5.0,M3.5.0/1", "0 12:00,3600 13:00", false},
                           // A saving of half an hour.
                           Zone{"LordHowe", "Australia/Lord_Howe", "39600 23:00,37800 22:30", false});
}

inline std::string ZoneName(const testing::TestParamInfo<Zone>& info)
{
    return info.param.name;
}

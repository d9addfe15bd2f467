#include "platform/System.h"

#include "platform/Clock.h"
#include "platform/Process.h"

std::filesystem::path ExecutablePath()
{
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

int TimeZoneBiasMinutes()
{
    // In summer the standard offset is that of the last month without daylight saving.
    constexpr std::int64_t kMonthSeconds = 30 * 24 * 3600;
    const std::int64_t now = GetTimeSec();
    std::tm local = LocalTime(now);
    for (int months = 1; local.tm_isdst > 0 && months <= 12; ++months)
        local = LocalTime(now - months * kMonthSeconds);
    return static_cast<int>(-local.tm_gmtoff / 60);
}

std::optional<WindowsVersion> GetWindowsVersion()
{
    return std::nullopt;
}

#include "platform/Process.h"

#include "platform/Clock.h"

#include <windows.h>

std::uint32_t CurrentThreadNumber()
{
    return GetCurrentThreadId();
}

void PrepareLibraryThread()
{
    // Windows raises no signal for a closed connection.
}

namespace {

constexpr std::int64_t kSecondsBefore1970 = 11644473600; ///< Where FILETIME begins: 1601-01-01.
constexpr std::int64_t kTicksPerSecond = 10000000;

struct LocalMoment {
    SYSTEMTIME time{};
    std::int64_t offsetSeconds = 0;
    bool isSummer = false;
};

std::int64_t TicksOf(const FILETIME& file)
{
    ULARGE_INTEGER ticks;
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    return static_cast<std::int64_t>(ticks.QuadPart);
}

/// The rules of the system's zone for a year. Reading them takes the registry, a tenth of a millisecond, and every log
/// line needs them, so they are kept for a while: a change of zone shows within a minute.
bool ZoneOfYear(WORD year, TIME_ZONE_INFORMATION& zone)
{
    constexpr std::int64_t kKeepMs = 60000;
    static SRWLOCK lock = SRWLOCK_INIT;
    static WORD cachedYear = 0;
    static std::int64_t readAtMs = 0;
    static TIME_ZONE_INFORMATION cached{};

    AcquireSRWLockExclusive(&lock);
    const std::int64_t now = MonotonicMs();
    bool known = cachedYear == year && now - readAtMs < kKeepMs;
    if (!known) {
        // Where the system keeps no rules by year for the zone, those that it has now.
        DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
        known = (GetDynamicTimeZoneInformation(&dynamic) != TIME_ZONE_ID_INVALID &&
                 GetTimeZoneInformationForYear(year, &dynamic, &cached)) ||
                GetTimeZoneInformation(&cached) != TIME_ZONE_ID_INVALID;
        cachedYear = known ? year : 0;
        readAtMs = now;
    }
    zone = cached;
    ReleaseSRWLockExclusive(&lock);
    return known;
}

/// By the system's own zone and its rules for the moment's year. Not by the C library, which takes TZ when it is set
/// and reads there only a name, an offset and the rules of one country: a zone name such as MSYS, Cygwin and Wine
/// set comes out as UTC, and any summer time by those rules.
std::optional<LocalMoment> ToLocal(std::int64_t seconds)
{
    if (seconds < -kSecondsBefore1970)
        return std::nullopt;
    ULARGE_INTEGER ticks;
    ticks.QuadPart = static_cast<ULONGLONG>(seconds + kSecondsBefore1970) * kTicksPerSecond;
    const FILETIME file{ticks.LowPart, ticks.HighPart};
    SYSTEMTIME utc{};
    if (!FileTimeToSystemTime(&file, &utc))
        return std::nullopt;

    TIME_ZONE_INFORMATION zone{};
    if (!ZoneOfYear(utc.wYear, zone))
        return std::nullopt;
    LocalMoment local;
    FILETIME localFile{};
    if (!SystemTimeToTzSpecificLocalTime(&zone, &utc, &local.time) || !SystemTimeToFileTime(&local.time, &localFile))
        return std::nullopt;
    local.offsetSeconds = (TicksOf(localFile) - TicksOf(file)) / kTicksPerSecond;
    local.isSummer = local.offsetSeconds != -60 * std::int64_t{zone.Bias + zone.StandardBias};
    return local;
}

int DayOfYear(const SYSTEMTIME& date)
{
    constexpr int kBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int year = date.wYear;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kBeforeMonth[date.wMonth - 1] + (leap && date.wMonth > 2 ? 1 : 0) + date.wDay - 1;
}

} // namespace

std::tm LocalTime(std::int64_t seconds)
{
    const std::optional<LocalMoment> local = ToLocal(seconds);
    std::tm calendar{};
    if (!local)
        return calendar;
    const SYSTEMTIME& time = local->time;
    calendar.tm_sec = time.wSecond;
    calendar.tm_min = time.wMinute;
    calendar.tm_hour = time.wHour;
    calendar.tm_mday = time.wDay;
    calendar.tm_mon = time.wMonth - 1;
    calendar.tm_year = time.wYear - 1900;
    calendar.tm_wday = time.wDayOfWeek;
    calendar.tm_yday = DayOfYear(time);
    calendar.tm_isdst = local->isSummer ? 1 : 0;
    return calendar;
}

std::int32_t LocalUtcOffset(std::int64_t seconds)
{
    const std::optional<LocalMoment> local = ToLocal(seconds);
    return local ? static_cast<std::int32_t>(local->offsetSeconds) : 0;
}

std::string HostsFilePath()
{
    char directory[MAX_PATH] = {};
    GetSystemDirectoryA(directory, MAX_PATH);
    return std::string(directory) + "\\drivers\\etc\\hosts";
}

std::optional<std::string> EnvironmentValue(const char* name)
{
    // Not getenv: the C library's copy holds no empty values, and misses what a host with another C library sets.
    constexpr DWORD kLongestValue = 4096;
    std::string value(kLongestValue, '\0');
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableA(name, value.data(), kLongestValue);
    if (length >= kLongestValue || GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    return value.substr(0, length);
}

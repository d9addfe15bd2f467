#include "platform/Process.h"

#include <windows.h>

std::uint32_t CurrentThreadNumber()
{
    return GetCurrentThreadId();
}

void PrepareLibraryThread()
{
    // Windows raises no signal for a closed connection.
}

std::tm LocalTime(std::int64_t seconds)
{
    const __time64_t moment = seconds;
    std::tm local{};
    return _localtime64_s(&local, &moment) == 0 ? local : std::tm{};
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

#include "platform/System.h"

#include <windows.h>

namespace {

/// GetVersionEx would answer "Windows 8" on every later system unless the host's manifest said otherwise.
bool ReadTrueVersion(OSVERSIONINFOEXW& info)
{
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    const FARPROC entry = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
    info.dwOSVersionInfoSize = sizeof info;
    return entry && reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(entry))(&info) == 0;
}

} // namespace

std::filesystem::path ExecutablePath()
{
    constexpr DWORD kLongestPath = 32768;
    std::wstring path(kLongestPath, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), kLongestPath));
    return path;
}

std::optional<WindowsVersion> GetWindowsVersion()
{
    OSVERSIONINFOEXW info{};
    if (!ReadTrueVersion(info))
        return std::nullopt;
    // The machine's processor, not the one that a 32-bit process is shown.
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);

    WindowsVersion version;
    version.majorVersion = info.dwMajorVersion;
    version.minorVersion = info.dwMinorVersion;
    version.platformId = info.dwPlatformId;
    version.isWorkstation = info.wProductType == VER_NT_WORKSTATION;
    version.isX64 = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
    version.isSecondRelease = GetSystemMetrics(SM_SERVERR2) != 0;
    return version;
}

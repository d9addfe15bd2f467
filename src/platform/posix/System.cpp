#include "platform/System.h"

std::filesystem::path ExecutablePath()
{
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

std::optional<WindowsVersion> GetWindowsVersion()
{
    return std::nullopt;
}

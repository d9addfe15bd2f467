// Facts about the host's program and the system it runs on. Any thread.
#pragma once

#include <filesystem>
#include <optional>

/// The full path of the host's executable; empty when the system does not tell.
std::filesystem::path ExecutablePath();

struct WindowsVersion {
    unsigned majorVersion = 0;
    unsigned minorVersion = 0;
    unsigned platformId = 0; ///< 1 for the 95 family, 2 for the NT family.
    bool isWorkstation = false;
    bool isX64 = false;
    bool isSecondRelease = false;
};

/// None on another system, or when the version cannot be read.
std::optional<WindowsVersion> GetWindowsVersion();

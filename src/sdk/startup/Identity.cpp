#include "sdk/startup/Identity.h"

#include "platform/Settings.h"
#include "platform/Socket.h"
#include "sdk/startup/EchoProbe.h"

namespace {

constexpr const char* kUnknownSystem = "unknown OperatingSystem.";

using Variant = bool (*)(const WindowsVersion&);
constexpr Variant kAny = [](const WindowsVersion&) { return true; };
constexpr Variant kFamily95 = [](const WindowsVersion& version) { return version.platformId == 1; };
constexpr Variant kFamilyNt = [](const WindowsVersion& version) { return version.platformId == 2; };
constexpr Variant kDesktop = [](const WindowsVersion& version) { return version.isWorkstation; };
constexpr Variant kDesktopX64 = [](const WindowsVersion& version) { return version.isWorkstation && version.isX64; };
constexpr Variant kSecondRelease = [](const WindowsVersion& version) { return version.isSecondRelease; };

struct Product {
    unsigned majorVersion;
    unsigned minorVersion;
    Variant matches;
    const char* name;
};

/// The first row that matches holds.
constexpr Product kProducts[] = {
    {4, 0, kFamilyNt, "Microsoft Windows NT 4.0"},
    {4, 0, kFamily95, "Microsoft Windows 95"},
    {4, 10, kAny, "Microsoft Windows 98"},
    {4, 90, kAny, "Microsoft Windows Me"},
    {5, 0, kAny, "Microsoft Windows 2000"},
    {5, 1, kAny, "Microsoft Windows XP"},
    {5, 2, kDesktopX64, "Microsoft Windows XP Professional x64 Edition"},
    {5, 2, kSecondRelease, "Microsoft Windows Server 2003 R2"},
    {5, 2, kAny, "Microsoft Windows Server 2003"},
    {6, 0, kDesktop, "Microsoft Windows Vista"},
    {6, 0, kAny, "Microsoft Windows Server 2008"},
    {6, 1, kDesktop, "Microsoft Windows 7"},
    {6, 1, kAny, "Microsoft Windows Server 2008 R2"},
    {6, 2, kDesktop, "Microsoft Windows 8"},
    {6, 2, kAny, "Microsoft Windows Server 2012"},
    {6, 3, kDesktop, "Microsoft Windows 8.1"},
    {6, 3, kAny, "Microsoft Windows Server 2012 R2"},
    {10, 0, kDesktop, "Microsoft Windows 10"},
    {10, 0, kAny, "Microsoft Windows Server 2016 Technical Preview"},
};

std::uint32_t OutgoingAddress(std::uint32_t destination)
{
    const SocketLibraryUse socketLibrary;
    const std::unique_ptr<InterfaceWatch> watch = WatchInterfaces();
    const std::uint32_t seen = watch ? ProbeByEcho(*watch, destination) : 0;
    return seen != 0 ? seen : RouteSourceAddress(destination);
}

} // namespace

int probeLocalIp(std::string& address)
{
    const std::uint32_t destination = MsIPv4StrToInt(Settings::ProbeAddress());
    const std::uint32_t local = destination != 0 ? OutgoingAddress(destination) : 0;
    if (local == 0)
        return -1;
    address = MsIPv4IntToStr(local);
    return 0;
}

std::string getOsProductName()
{
    const std::optional<WindowsVersion> version = GetWindowsVersion();
    return version ? getOsProductName(*version) : kUnknownSystem;
}

std::string getOsProductName(const WindowsVersion& version)
{
    for (const Product& product : kProducts) {
        if (product.majorVersion == version.majorVersion && product.minorVersion == version.minorVersion &&
            product.matches(version))
            return product.name;
    }
    return kUnknownSystem;
}

std::string addClientPrefix(std::string_view text)
{
    return std::string("oPRX740-").append(text);
}

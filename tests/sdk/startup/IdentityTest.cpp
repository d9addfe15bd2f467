#include "sdk/startup/Identity.h"

#include "platform/Clock.h"
#include "support/Process.h"

#include <gtest/gtest.h>

namespace {

TEST(IdentityTest, NamesTheSystemByVersionAndVariant)
{
    // Major, minor, platform, workstation, x64, second release.
    const std::pair<WindowsVersion, const char*> cases[] = {
        {{4, 0, 2, true, false, false}, "Microsoft Windows NT 4.0"},
        {{4, 0, 1, true, false, false}, "Microsoft Windows 95"},
        {{4, 0, 0, true, false, false}, "unknown OperatingSystem."},
        {{5, 2, 2, true, true, true}, "Microsoft Windows XP Professional x64 Edition"},
        {{5, 2, 2, false, true, true}, "Microsoft Windows Server 2003 R2"},
        {{5, 2, 2, true, false, false}, "Microsoft Windows Server 2003"},
        {{6, 1, 2, true, true, false}, "Microsoft Windows 7"},
        {{6, 1, 2, false, true, false}, "Microsoft Windows Server 2008 R2"},
        {{10, 0, 2, true, true, false}, "Microsoft Windows 10"},
        {{10, 0, 2, false, true, false}, "Microsoft Windows Server 2016 Technical Preview"},
        {{10, 1, 2, true, true, false}, "unknown OperatingSystem."},
    };
    for (const auto& [version, name] : cases)
        EXPECT_EQ(getOsProductName(version), name);
}

TEST(IdentityTest, TakesTheLocalAddressFromTheRoutingTableWithoutWaiting)
{
    std::string address = "as it was";
    for (const char* unusable : {"", "no address"}) {
        SetEnv("P2PQUORVA_PROBE_ADDRESS", unusable);
        EXPECT_EQ(probeLocalIp(address), -1);
        EXPECT_EQ(address, "as it was");
    }

    // The tests' network sends everything from the loopback address.
    SetEnv("P2PQUORVA_PROBE_ADDRESS", "198.51.100.1");
    const std::int64_t startMs = MonotonicMs();
    EXPECT_EQ(probeLocalIp(address), 0);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_LT(MonotonicMs() - startMs, 4900);
}

} // namespace

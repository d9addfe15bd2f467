#include "sdk/startup/PublicAddress.h"

#include "peers/AddressService.h"
#include "platform/Clock.h"
#include "support/NameServer.h"

#include <gtest/gtest.h>

namespace {

TEST(PublicAddressByNameTest, LooksTheServicesUp)
{
    const NameServer names({"echo.test,127.0.0.5"});
    UseResolverConfiguration("nameserver 127.0.0.1\n");
    SetEnv("P2PQUORVA_PROBE_ADDRESS", ""); // so that the lookups get their full time
    SetEnv("P2PQUORVA_ADDRESS_SERVICES", "unknown.test,echo.test");
    peers::Site site;
    auto& service = site.Add<peers::AddressService>(0x7F000005, "198.51.100.7");

    EXPECT_EQ(getPublicIp(), "198.51.100.7");
    EXPECT_EQ(service.rawMessages.Take(), "GET http://echo.test/ HTTP/1.1\r\nHOST: echo.test\r\n\r\n");
}

TEST(PublicAddressByNameTest, DoesNotWaitLongForNameServersOnAMachineWithoutANetwork)
{
    UseResolverConfiguration("nameserver 192.0.2.53\n");
    SetEnv("P2PQUORVA_PROBE_ADDRESS", "198.51.100.1");
    SetEnv("P2PQUORVA_ADDRESS_SERVICES", "a.test,b.test,c.test");
    const peers::Site site; // ThreadSanitizer starts a thread of its own with the first one
    const ProcessResources before = CountResources();
    const std::int64_t startMs = MonotonicMs();

    EXPECT_EQ(getPublicIp(), "");
    EXPECT_LT(MonotonicMs() - startMs, 4000);
    EXPECT_TRUE(WaitFor([&] { return CountResources() == before; }));
}

} // namespace

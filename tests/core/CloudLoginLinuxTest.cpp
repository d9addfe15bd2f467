// Logging in by name, against a real name server, and without descriptors.
#include "fixtures/CoreFixture.h"
#include "support/NameServer.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

class CloudLoginByName : public CoreFixture {
protected:
    CloudLoginByName() { UseResolverConfiguration("nameserver 127.0.0.1\n"); }
};

/// While it lives, the process can open at most this many descriptors more.
class DescriptorShortage {
public:
    explicit DescriptorShortage(int spare)
    {
        const int firstFree = dup(STDERR_FILENO);
        close(firstFree);
        getrlimit(RLIMIT_NOFILE, &m_usual);
        const rlimit scarce{static_cast<rlim_t>(firstFree + spare), m_usual.rlim_max};
        setrlimit(RLIMIT_NOFILE, &scarce);
    }
    ~DescriptorShortage() { setrlimit(RLIMIT_NOFILE, &m_usual); }

private:
    rlimit m_usual{};
};

} // namespace

TEST_F(CloudLoginByName, NamesWithBothKindsOfAddressConnectOverIPv4)
{
    const NameServer server({"region.test,2001:db8::7,127.0.0.1", "gateway.test,2001:db8::8,127.0.0.1"});
    peers::ServiceAddresses services = cloud.region.Services();
    services.gateway.host = "gateway.test";
    cloud.region.SetServices(services);

    ASSERT_EQ(StartLogin("region.test"), 0);
    AwaitLogin();
}

TEST_F(CloudLoginByName, NamesThatLeadNowhere)
{
    const NameServer server({"six.test,2001:db8::7"});
    for (const auto& [domain, code] : {std::pair{"missing.test", 100}, {"six.test", 101}, {"::1", 101}}) {
        ASSERT_EQ(StartLogin(domain), 0);
        EXPECT_EQ(handler.Take("login").Code(), code) << domain;
    }
}

TEST_F(CloudLoginByName, ASilentNameServerHoldsNothingUp)
{
    const UniqueSocket silent(UDPOpen());
    ASSERT_TRUE(BindSockAddr(silent.Get(), 53, "127.0.0.1"));

    ASSERT_EQ(StartLogin("region.test"), 0);
    AddLocalDevice();
    EXPECT_EQ(handler.Count("login"), 0U);

    LogIn();
    ASSERT_EQ(StartLogin("region.test"), 0);
    DestroySdk();
    EXPECT_EQ(handler.Count("login"), 0U);
}

TEST_F(CloudLoginByName, AReconnectThatCannotEvenStartIsTriedAgain)
{
    LogIn();
    cloud.gateway.HangUp();
    ASSERT_EQ(handler.Take("login").Code(), 152);

    rlimit usual{};
    getrlimit(RLIMIT_NOFILE, &usual);
    const rlimit none{0, usual.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
    SkipTime(6s);
    const int code = handler.Take("login").Code();
    setrlimit(RLIMIT_NOFILE, &usual);

    EXPECT_EQ(code, 101);
    SkipTime(6s);
    AwaitLogin();
}

TEST_F(CloudLoginByName, AStartThatRunsOutOfDescriptorsAtAnyStepCanBeMadeAgain)
{
    const NameServer server({"region.test,127.0.0.1"});
    Sdk();
    DestroySdk();

    int started = -1;
    for (int spare = 0; started != 0; ++spare) {
        SCOPED_TRACE(spare);
        DvClient::DvClientSdkInterface& sdk = *DvClient::DvClientSdkInterface::CreateSdkImpl();
        {
            const DescriptorShortage shortage(spare);
            started = sdk.SdkInit(&handler);
        }
        ASSERT_TRUE(started == 0 || sdk.SdkInit(&handler) == 0);
        ASSERT_EQ(sdk.LoginPlatform(kUserName, "region.test", 4, "", "", cloud.region.Address().port, 0), 0);
        AwaitLogin();
        DestroySdk();
    }
}

#include "sdk/startup/PublicAddress.h"

#include "peers/AddressService.h"
#include "support/Process.h"

#include <gmock/gmock.h>

#include <future>

using netaccess_p2pquorvasdk::httpRequestIp;
using peers::AddressService;

namespace {

class PublicAddressTest : public testing::Test {
protected:
    /// Returns once the service has the request.
    std::future<std::string> StartAsking()
    {
        std::future<std::string> answer = std::async(std::launch::async, [] { return httpRequestIp("127.0.0.1"); });
        EXPECT_TRUE(m_service.rawMessages.Take());
        return answer;
    }

    peers::Site m_site;
    AddressService& m_service = m_site.Add<AddressService>(peers::kLoopback, "198.51.100.7\n");
};

TEST_F(PublicAddressTest, AsksTheServicesInOrderUntilOneTellsAndLeavesNothingBehind)
{
    auto& useless = m_site.Add<AddressService>(0x7F000003, "198.51.100.256\n");
    auto& spare = m_site.Add<AddressService>(0x7F000004, "203.0.113.9\n");
    const ProcessResources before = CountResources();

    SetEnv("P2PQUORVA_ADDRESS_SERVICES", "127.0.0.2,127.0.0.3,127.0.0.1,127.0.0.4");
    EXPECT_EQ(getPublicIp(), "198.51.100.7");
    EXPECT_THAT(useless.rawMessages.Items(),
                testing::ElementsAre("GET http://127.0.0.3/ HTTP/1.1\r\nHOST: 127.0.0.3\r\n\r\n"));
    EXPECT_EQ(spare.Accepted(), 0u);

    SetEnv("P2PQUORVA_ADDRESS_SERVICES", "127.0.0.2,127.0.0.3");
    EXPECT_EQ(getPublicIp(), "");
    EXPECT_TRUE(WaitFor([&] { return CountResources() == before; }));
}

TEST_F(PublicAddressTest, WaitsForABodyThatComesAfterItsHead)
{
    m_service.AnswerNextWith("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n203.0.113.4");
    std::future<std::string> answer = StartAsking();
    EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout);
    m_service.Send("5");
    EXPECT_EQ(answer.get(), "203.0.113.45");
}

TEST_F(PublicAddressTest, GivesUpOnASilentOrEndlessService)
{
    m_service.AnswerNextWith("HTTP/1.1 200 OK\r\nContent-Length: 100007\r\n\r\n" + std::string(100000, '\n') +
                             "1.2.3.4");
    EXPECT_EQ(StartAsking().get(), "");

    m_service.Silence();
    std::future<std::string> answer = StartAsking();
    SkipTime(3s);
    EXPECT_EQ(answer.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(answer.get(), "");
}

TEST(Ipv4TextTest, IsFourDottedNumbersAndNothingElse)
{
    for (const char* text : {"255.255.255.255", "0.0.0.0", "010.0000001.2.3"})
        EXPECT_TRUE(isIpv4Text(text)) << text;
    for (const char* text : {"", "1.2.3", "1.2.3.4.5", "1.2.3.", "1..2.3", "1.2.3.a", "1.2.3.4 ", " 1.2.3.4",
                             "1.2.3.256", "1.2.3.-0", "1.2.+3.4", "00000001.2.3.4"})
        EXPECT_FALSE(isIpv4Text(text)) << text;
}

} // namespace

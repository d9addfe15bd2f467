#include "sdk/startup/HttpResponse.h"

#include <gtest/gtest.h>

using namespace netaccess_p2pquorvasdk;

namespace {

TEST(HttpResponseTest, ReadsTheAddressFromTheLastLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"HTTP/1.1 200 OK\r\nServer: 9.9.9.9\r\n\r\n198.51.100.7\r\n\n", "198.51.100.7"},
        {"a\r \t010.0.00.255 is yours", "10.0.0.255"},
        {"a\n1.2.3.4.5", "1.2.3.4"},
        {"a\n1.2.3.4\nbye", ""},
        {"a\n1.2.3.256", ""},
        {"a\n1.2.3.18446744073709551617", ""},
        {"a\n1.2.-3.4", ""},
        {"a\n1.2.3", ""},
        {"a\n1.2.3.", ""},
        {"a\n1,2,3,4", ""},
        {"1.2.3.4\r\n", ""},
        {"\n1.2.3.4", ""},
        {"\r\n", ""},
        {"", ""},
    };
    for (const auto& [response, address] : cases)
        EXPECT_EQ(getIpFromHttpResponse(response), address) << response;
}

TEST(HttpResponseTest, KnowsWhenMoreIsToCome)
{
    const std::pair<std::string, bool> cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n1.2.3.45", true},
        {"HTTP/1.1 200 OK\r\ncontent-LENGTH:8\r\n\r\n1.2.3.4", false},
        {"HTTP/1.1 301 Moved\r\nContent-Length: 0\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\n\r\n1.2.3.4", true},
        {std::string(2048, 'x'), false},
        {std::string(2049, 'x'), true},
    };
    for (const auto& [response, whole] : cases)
        EXPECT_EQ(isWholeHttpResponse(response), whole) << response.substr(0, 60);
}

} // namespace

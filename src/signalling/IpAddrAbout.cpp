#include "signalling/IpAddrAbout.h"

#include "platform/Ipv4.h"
#include "platform/LocalAddress.h"
#include "signalling/DebugLog.h"

#include <event2/util.h>

#include <array>

bool IpAddrAbout::IsIPV6(const std::string& text)
{
    std::array<std::uint32_t, 4> address{};
    return evutil_inet_pton(AF_INET6, text.c_str(), address.data()) == 1;
}

int IpAddrAbout::GetLocalHostIP(std::vector<std::string>& addrs)
{
    std::vector<std::uint32_t> found;
    if (const int error = HostAddresses(found); error != 0) {
        LOG_ERROR("gethostbyname error: %d", error);
        return -1;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        addrs.push_back(MsIPv4IntToStr(found[i]));
        LOG_DEBUG("i: %zu, ip: %s", i, addrs.back().c_str());
    }
    return 0;
}

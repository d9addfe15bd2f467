// Facts about address texts and about this host's own addresses. Any thread.
#pragma once

#include <string>
#include <vector>

namespace IpAddrAbout {

/// Whether the text is an IPv6 address. It never waits for a resolver: a name counts as IPv4, because a link takes
/// the IPv4 address of a name whatever others it has.
bool IsIPV6(const std::string& text);

/// Appends the IPv4 addresses of this host's own name, which takes as long as the system's resolver does.
/// Returns 0, or -1 when the name does not resolve.
int GetLocalHostIP(std::vector<std::string>& addrs);

} // namespace IpAddrAbout

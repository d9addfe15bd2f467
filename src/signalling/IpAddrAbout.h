// Questions to the system's resolver. A name blocks the caller for as long as the resolver takes, so "ClientCore"
// asks only about address literals. Any thread.
#pragma once

#include <string>
#include <vector>

namespace IpAddrAbout {

/// Whether the text is an IPv6 address, or a name that has no other kind.
bool IsIPV6(const std::string& text);

/// Appends the IPv4 addresses of this host's own name. Returns 0, or -1 when the name does not resolve.
int GetLocalHostIP(std::vector<std::string>& addrs);

} // namespace IpAddrAbout

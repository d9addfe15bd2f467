// The host's address as the internet sees it, asked of public web services. Any thread but a Ground's.
#pragma once

#include <string>
#include <string_view>

/// The first answer that one of the configured services gives, asked in order; empty when none does.
std::string getPublicIp();

/// Whether the text is four dotted parts of one to seven digits, none above 255.
bool isIpv4Text(std::string_view text);

namespace netaccess_p2pquorvasdk {

/// Asks one service, by name or dotted address, on port 80. Blocks for three seconds at most and leaves no thread or
/// socket behind. Empty on any failure.
std::string httpRequestIp(const std::string& host);

} // namespace netaccess_p2pquorvasdk

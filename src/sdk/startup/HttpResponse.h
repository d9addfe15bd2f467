// Reads what a what-is-my-address service answers. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace netaccess_p2pquorvasdk {

/// Whether the bytes received so far are all that the service is going to send. The services keep the connection
/// open, so its end does not tell.
bool isWholeHttpResponse(std::string_view response);

/// The dotted address with which the response's last line begins, or empty. The first line never counts.
std::string getIpFromHttpResponse(std::string_view response);

} // namespace netaccess_p2pquorvasdk

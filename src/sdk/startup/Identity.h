// The pieces from which the library builds the identity it logs in with. Any thread.
#pragma once

#include "platform/System.h"

#include <string>
#include <string_view>

/// Finds the address of the interface by which traffic leaves for the internet: 0 and its dotted text, or -1 with
/// the text unchanged. Blocks for up to five seconds in a Windows host with administrator rights, else not at all.
int probeLocalIp(std::string& address);

/// The operating system's product name, "unknown OperatingSystem." when it has none that the cloud knows.
std::string getOsProductName();
std::string getOsProductName(const WindowsVersion& version);

/// Marks a user name or a version as this library's.
std::string addClientPrefix(std::string_view text);

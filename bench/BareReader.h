// The yardstick for the library's receiving: a loop that does nothing but read a device's live stream.
#pragma once

#include "platform/Ipv4.h"

#include <chrono>
#include <string>

/// Opens channel 0 of the simulated device at that local-network address, reads it for the duration, and returns the
/// bytes read per second.
double ReadBarely(const std::string& deviceId, Endpoint lan, std::chrono::milliseconds duration);

// Process-wide addresses that the client core learns while it logs in, and that mapping and hole punching read.
// They belong to "ClientCore".
#pragma once

#include "platform/Ipv4.h"

/// This host's address on its connection to the region server; empty until known. Text is cut to 63 characters, and
/// null changes nothing. The pointer stays valid, but its text changes with the next region answer.
void SetRgnLocalIP(const char* ip);
const char* GetRgnLocalIP();

/// The id that the gateway gave this client; 0 until known.
void SetOwnLoginId(std::uint32_t id);
std::uint32_t GetOwnLoginId();

/// The mapping (STUN) server; zero until known.
void SetMappingSvrAddr(Endpoint addr);
Endpoint GetMappingSvrAddr();

// Deployment values. Each has a default fixed at build time, which the environment variable of the same name
// overrides. An empty value turns the step that needs it off. Any thread.
#pragma once

#include <string>
#include <vector>

namespace Settings {

/// P2PQUORVA_REGION_HOST: the region server when params.ini names no domain.
std::string RegionHost();

/// P2PQUORVA_ADDRESS_SERVICES: what-is-my-address hosts, in the order to ask them.
std::vector<std::string> AddressServices();

/// P2PQUORVA_PROBE_ADDRESS: the address by which the outgoing interface is found.
std::string ProbeAddress();

/// P2PQUORVA_NAME_SERVER: a name server asked beside the system's.
std::string NameServer();

/// P2PQUORVA_RELAY_ACCESS: the relay's access string. A secret: never log it.
std::string RelayAccess();

/// P2PQUORVA_TRACE: whether Zp_Write_Log prints its trace level.
bool Trace();

} // namespace Settings

#include "platform/Settings.h"

#include "SettingDefaults.h"

#include <cstdlib>
#include <sstream>

#define SETTING(name) Lookup(#name, DEFAULT_##name)

namespace {

std::string Lookup(const char* name, const char* builtIn)
{
    const char* value = std::getenv(name);
    return value ? value : builtIn;
}

} // namespace

namespace Settings {

std::string RegionHost()
{
    return SETTING(P2PQUORVA_REGION_HOST);
}

std::vector<std::string> AddressServices()
{
    std::vector<std::string> hosts;
    std::istringstream list(SETTING(P2PQUORVA_ADDRESS_SERVICES));
    for (std::string entry; std::getline(list, entry, ',');) {
        if (std::string host; std::istringstream(entry) >> host)
            hosts.push_back(host);
    }
    return hosts;
}

std::string ProbeAddress()
{
    return SETTING(P2PQUORVA_PROBE_ADDRESS);
}

std::string NameServer()
{
    return SETTING(P2PQUORVA_NAME_SERVER);
}

std::string RelayAccess()
{
    return SETTING(P2PQUORVA_RELAY_ACCESS);
}

bool Trace()
{
    return SETTING(P2PQUORVA_TRACE) == "1";
}

} // namespace Settings

#include "platform/Settings.h"

#include "SettingDefaults.h"
#include "platform/Process.h"

#include <sstream>

#define SETTING(name) EnvironmentValue(#name).value_or(DEFAULT_##name)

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

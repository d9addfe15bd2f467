#include "signalling/AddressSettings.h"

#include <array>

namespace {

std::array<char, 64> g_rgnLocalIp;
std::uint32_t g_ownLoginId;
Endpoint g_mappingSvrAddr;

} // namespace

void SetRgnLocalIP(const char* ip)
{
    if (!ip)
        return;
    decltype(g_rgnLocalIp) text{};
    std::string_view(ip).copy(text.data(), text.size() - 1);
    g_rgnLocalIp = text;
}

const char* GetRgnLocalIP()
{
    return g_rgnLocalIp.data();
}

void SetOwnLoginId(std::uint32_t id)
{
    g_ownLoginId = id;
}

std::uint32_t GetOwnLoginId()
{
    return g_ownLoginId;
}

void SetMappingSvrAddr(Endpoint addr)
{
    g_mappingSvrAddr = addr;
}

Endpoint GetMappingSvrAddr()
{
    return g_mappingSvrAddr;
}

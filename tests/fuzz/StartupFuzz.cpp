// What start-up reads: the same bytes as an INI file, a web service's response and a packet on a watched interface.
#include "Fuzz.h"

#include "sdk/startup/EchoProbe.h"
#include "sdk/startup/HttpResponse.h"
#include "sdk/startup/IniFile.h"
#include "sdk/startup/PublicAddress.h"
#include "support/Hex.h"

std::vector<std::string> FuzzSeeds()
{
    return {"# note\r\n[setup]\r\n//version=0\r\nversion=1.2\r\ndomain=region.test",
            "HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n198.51.100.7\n",
            Hex("4500 001C 0001 0000 4001 0000 C0000202 C6336401 0800")};
}

void FuzzOne(std::string_view input)
{
    const std::string value = findIniValue(input, "version").value_or("");
    Require(value.size() < 1024 && value.find('\n') == std::string::npos);

    netaccess_p2pquorvasdk::isWholeHttpResponse(input);
    isIpv4Text(input);
    const std::string address = netaccess_p2pquorvasdk::getIpFromHttpResponse(input);
    Require(address.empty() || isIpv4Text(address));

    if (const std::optional<SeenPacket> packet = ReadSeenPacket(input))
        OwnAddressIn(*packet, {0xC0000202});
}

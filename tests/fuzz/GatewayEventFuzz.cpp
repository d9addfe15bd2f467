// A ready-made event text that the gateway relays, as the core hands it to the host: up to its first NUL. What the
// host reads, the library writes to its log with the passwords blanked, and that line must read as the same event.
// Dictionary: Json.dict
#include "fuzz/Fuzz.h"
#include "fuzz/HostReading.h"
#include "runtime/JsonNesting.h"
#include "signalling/Redact.h"

using namespace netaccess_p2pquorvasdk;

std::vector<std::string> FuzzSeeds()
{
    const std::string deep = std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']');
    return {R"({"type":"get_param","device_id":"D","a":2e308})",
            R"({"type":"live_playing_percent","device_id":"D","percent":-10e308,"dev_passwd":"pw"})",
            R"({"devices":[{"SerialNum":"S","DevChannelNum":1.8e308}]})",
            R"({"type":"record_search","device_id":"D","data":)" + deep + "}",
            R"({"type":"record_search","device_id":"D","channel_id":1,"data":[{"file_type":1,"ST":1000,"ET":2e3}]})" +
                std::string("\0trailing", 9),
            R"({"type":"get_param","devType":"NVR","diskinfo":[{"DiskPort":1,"DiskTotalCap":2.9999999999999996}]})"};
}

void FuzzOne(std::string_view input)
{
    const std::string text(input.substr(0, input.find('\0')));
    const auto message = ParseLocalPushMessage(text);
    if (!message)
        return;
    const std::string logged = WithoutPassword(text);
    if (logged.front() == '(') // A text that the library's own reader refuses is logged by its length.
        return;
    const auto again = ParseLocalPushMessage(logged);
    Require(again && ReadsAlike(*message, *again));
}

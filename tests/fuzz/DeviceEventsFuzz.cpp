// A device's own JSON answer to a settings or menu command, after a line with the menu name of the command, into each
// event that carries it, read back as the host reads it. The host must read every event, and read the device's
// members in it exactly as it would read them in the device's own text.
// Dictionary: Json.dict
#include "fuzz/Fuzz.h"
#include "fuzz/HostReading.h"
#include "sdk/LocalPushMessage.h"
#include "session/Events.h"
#include "signalling/Json.h"

using namespace netaccess_p2pquorvasdk;

namespace {

constexpr int kChannel = 2;

/// The device's text with the members of a "get_param" event appended as text, its own numbers as it wrote them.
std::string AppendedByHand(std::string_view data, bool hasMembers)
{
    const std::string_view object = data.substr(0, data.find_last_of('}'));
    return std::string(object) + (hasMembers ? "," : "") + R"("type":"get_param","code":0,"device_id":"DEV",)" +
           R"("channel_id":2})";
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    const std::string deep = std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']');
    return {"m\n{\"a\":2e308}",
            "m\n{\"tfCardAvlCap\":-10e308,\"tfCardTotalCap\":1}",
            "m\n{\"stream\":[{\"now_resolution\":1.8e308}]}",
            "m\n{\"x\":" + deep + "}",
            "m\n[" + deep + "]",
            "\"\\\n"
            R"({"channel_name":"\u00e9","motswitch":0,"motDetOn":true,"tfCardAvlCap":1e38,"tfCardTotalCap":2,)"
            R"("enable":{"now_code_type":1,"isopen":true,"exist_code_type":["H264","H265"]},"type":"x",)"
            R"("stream":[{"now_resolution":1,"frame_rate":{"totle_rate":1,"now_rate":1},"resolution":["a"]}]})",
            "m\n{\"devType\":\"NVR\",\"diskinfo\":[{\"DiskPort\":1,\"DiskTotalCap\":2.9999999999999996,"
            "\"DiskAvlCap\":3}]}"};
}

void FuzzOne(std::string_view input)
{
    const std::string_view menu = input.substr(0, input.find('\n'));
    const std::string_view data = input.substr(std::min(menu.size() + 1, input.size()));

    const std::string events[] = {
        BuildGetParamString("DEV", kChannel, 0, data),
        BuildSetParamString("DEV", kChannel, 0, data),
        BuildGetMainMenuBarString("DEV", 0, data),
        BuildGetChildMenuBarString("DEV", menu, 0, data),
        BuildGetChildMenuParamString("DEV", menu, menu, kChannel, 0, data),
        BuildSetChildMenuParamString("DEV", menu, menu, kChannel, 0, data),
        BuildGetThirdMenuBarString("DEV", menu, menu, 0, data),
        BuildGetThirdMenuParamString("DEV", menu, menu, menu, 0, data),
        BuildSetThirdMenuParamString("DEV", menu, menu, menu, 0, data),
    };
    for (const std::string& event : events) {
        rapidjson::Document written;
        Require(ParseJson(event, written) && written.IsObject() && ParseLocalPushMessage(event).has_value());
    }

    rapidjson::Document device;
    const std::string_view text = data.substr(0, data.find('\0'));
    if (!ParseJson(text, device) || !device.IsObject())
        return;
    const auto direct = ParseLocalPushMessage(AppendedByHand(text, device.MemberCount() > 0));
    if (direct)
        Require(ReadsAlike(*ParseLocalPushMessage(events[0]), *direct));
}

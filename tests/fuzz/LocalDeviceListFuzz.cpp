// Answers to the local search, one to a line, into the table of devices, and the table's list read as the host reads
// it. Whatever the table keeps, the host must be able to read back: one answer must never cost the whole list.
#include "fuzz/Fuzz.h"
#include "sdk/LocalPushMessage.h"
#include "signalling/Json.h"
#include "signalling/LocalDeviceTable.h"

using namespace netaccess_p2pquorvasdk;

namespace {

struct Reports final : LocalDeviceTable::LocalSearchCallback {
    void LocalDeviceChangedCb(const std::string& /*deviceId*/, const LocalDevRecord& /*dev*/) override {}
};

/// The member that the table appends, which follows any of the same name, of any type, that the answer holds.
std::string DeviceIdOf(const rapidjson::Value& record)
{
    std::string deviceId;
    for (const auto& member : record.GetObject()) {
        if (member.name == "device_id" && member.value.IsString())
            deviceId.assign(member.value.GetString(), member.value.GetStringLength());
    }
    return deviceId;
}

std::string Nested(int depth)
{
    return R"({"SerialNum":"DEEP","x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    const std::string good = R"({"SerialNum":"CAM1","DevPort":80,"DEVICE_TYPE":"IPC","DevOnlineSta":true})";
    return {
        good + "\n" + R"({"SerialNum":"BIG","a":2e308})",
        good + "\n" + R"({"SerialNum":"NEG","a":-10e308})",
        good + "\n" + R"({"SerialNum":"MAX","a":[1.8e308]})",
        good + "\n" + Nested(kMaxJsonDepth - 1),
        good + "\n" + Nested(kMaxJsonDepth),
        R"({"SerialNum":"A","DevPort":65616,"More":[1.5,null,{"a":"\u00e9\u0000"}]})" + ("\n" + good),
        // An answer may hold a member of the name that the table adds, and of another type.
        good + "\n" + R"({"SerialNum":"NUM","device_id":9,"DevPort":80,"a":1e-3999})",
    };
}

void FuzzOne(std::string_view input)
{
    Reports reports;
    LocalDeviceTable table(reports);
    for (std::int64_t nowMs = 0; !input.empty(); nowMs += 4000) {
        const std::string_view reply = input.substr(0, input.find('\n'));
        input.remove_prefix(std::min(reply.size() + 1, input.size()));
        table.ParseDeviceReply(reply, 0xC0000201, nowMs);
        table.DropSilentDevices(nowMs);
    }

    std::string list;
    if (table.GetAllLocalDevice(list) != 0)
        return;
    rapidjson::Document written;
    Require(ParseJson(list, written));
    const auto message = ParseLocalPushMessage(list);
    Require(message && message->nKind == LocalPushMessageKind::Devices);
    Require(message->devices.size() == written["devices"].Size());

    // The address is the table's, whatever the answer claimed, and each record's own view reads back too.
    for (const rapidjson::Value& record : written["devices"].GetArray()) {
        std::string json;
        Require(table.GetLocalDeviceJson(DeviceIdOf(record), json) == 0);
        Require(ParseLocalPushMessage(json).has_value());
    }
    for (const P2PLocalDevice& device : message->devices)
        Require(device.szLocalIp == std::string_view("192.0.2.1"));
}

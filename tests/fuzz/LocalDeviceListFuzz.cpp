// Answers to the local search, one to a line, into the table of devices, and the table's list read as the host reads
// it. Whatever the table keeps, the host must be able to read back: one answer must never cost the whole list. A line
// that leaves something open is filed as it came and then closed.
// Dictionary: Json.dict
// Fuzzer options: -use_value_profile=1
#include "fuzz/ClosedJson.h"
#include "fuzz/Fuzz.h"
#include "sdk/HostRecords.h"
#include "sdk/LocalPushMessage.h"
#include "signalling/Json.h"
#include "signalling/LocalDeviceTable.h"

#include <cmath>

using namespace netaccess_p2pquorvasdk;

namespace {

struct Reports final : LocalDeviceTable::LocalSearchCallback {
    void LocalDeviceChangedCb(const std::string& /*deviceId*/, const LocalDevRecord& /*dev*/) override {}
};

/// The last member of the name, which is the one that the host reads; null when there is none.
const rapidjson::Value& Last(const rapidjson::Value& record, std::string_view name)
{
    static const rapidjson::Value none;
    const rapidjson::Value* last = &none;
    for (const auto& member : record.GetObject()) {
        if (std::string_view(member.name.GetString(), member.name.GetStringLength()) == name)
            last = &member.value;
    }
    return *last;
}

std::string_view StringOf(const rapidjson::Value& value)
{
    return value.IsString() ? std::string_view(value.GetString(), value.GetStringLength()) : std::string_view();
}

/// What a text field of the host's record must hold: the text up to a NUL, cut to the field.
template <std::size_t Size>
bool Holds(const char (&field)[Size], std::string_view text)
{
    return TextOf(field) == text.substr(0, std::min(text.find('\0'), Size - 1));
}

/// The host's record of one device holds what the list says of it: its serial number and type as texts, its channel
/// count where that is a whole number that fits, whether it is online, and the address and port that the table gave.
void RequireReadAlike(const P2PLocalDevice& device, const rapidjson::Value& record, const LocalDevRecord& filed)
{
    Require(Holds(device.szSerialNum, StringOf(Last(record, "SerialNum"))));
    Require(Holds(device.szLocalIp, filed.ip) && device.nLocalPort == filed.tcpPort);
    const rapidjson::Value& port = Last(record, "dev_local_port");
    Require(StringOf(Last(record, "dev_local_ip")) == filed.ip && port.IsUint() && port.GetUint() == filed.tcpPort);

    const rapidjson::Value& channels = Last(record, "DevChannelNum");
    if (channels.IsInt() || (channels.IsDouble() && channels.GetDouble() == std::trunc(channels.GetDouble()) &&
                             std::abs(channels.GetDouble()) < 0x1p31))
        Require(device.nChannelNum == channels.GetDouble());
    else if (!channels.IsNumber() && !channels.IsBool())
        Require(device.nChannelNum == 0);

    const rapidjson::Value& type = Last(record, "DEVICE_TYPE");
    Require(Holds(device.szDeviceType, StringOf(type)));
    const rapidjson::Value& online = Last(record, "DevOnlineSta");
    Require(device.bOnline == (online.IsBool() && online.GetBool()));
}

/// The member that the table appends, which follows any of the same name, of any type, that the answer holds.
std::string DeviceIdOf(const rapidjson::Value& record)
{
    return std::string(StringOf(Last(record, "device_id")));
}

std::string Nested(int depth)
{
    return R"({"SerialNum":"DEEP","x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    const std::string good =
        R"({"SerialNum":"CAM1","DevPort":80,"DEVICE_TYPE":"IPC","DevOnlineSta":true,"DevChannelNum":4})";
    return {
        good + "\n" + R"({"SerialNum":"BIG","a":2e308})",
        good + "\n" + R"({"SerialNum":"NEG","a":-10e308})",
        good + "\n" + R"({"SerialNum":"MAX","a":[1.8e308]})",
        good + "\n" + Nested(kMaxJsonDepth - 1),
        good + "\n" + Nested(kMaxJsonDepth),
        R"({"SerialNum":"A","DevPort":65616,"More":[1.5,null,{"a":"\u00e9\u0000"}]})" + ("\n" + good),
        // An answer may hold a member of the name that the table adds, and of another type.
        good + "\n" + R"({"SerialNum":"NUM","device_id":9,"DevPort":80,"a":1e-3999,"DevChannelNum":2.0})",
        R"({"SerialNum":"TWICE","SerialNum":"AGAIN","DevChannelNum":true,"DEVICE_TYPE":"NVR","DevPort":8)",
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
        if (const std::string closed = ClosedJson(reply); closed != reply)
            table.ParseDeviceReply(closed, 0xC0000201, nowMs);
        table.DropSilentDevices(nowMs);
    }

    std::string list;
    if (table.GetAllLocalDevice(list) != 0)
        return;
    rapidjson::Document written;
    Require(ParseJson(list, written));
    const auto message = ParseLocalPushMessage(list);
    Require(message && message->nKind == LocalPushMessageKind::Devices);
    const rapidjson::Value& records = written["devices"];
    Require(message->devices.size() == records.Size());

    // Each record reads as the table filed it, and its own view reads back too.
    for (rapidjson::SizeType i = 0; i < records.Size(); ++i) {
        const std::string deviceId = DeviceIdOf(records[i]);
        const LocalDevRecord* filed = table.GetLocalDevice(deviceId);
        Require(filed != nullptr);
        RequireReadAlike(message->devices[i], records[i], *filed);
        std::string json;
        Require(table.GetLocalDeviceJson(deviceId, json) == 0);
        Require(ParseLocalPushMessage(json).has_value());
    }
}

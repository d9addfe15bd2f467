// Answers to the local search, one to a line, into the table of devices and out again through its JSON views. A line
// that leaves something open is filed as it came and then closed.
// Dictionary: Json.dict
// Fuzzer options: -use_value_profile=1
#include "fuzz/ClosedJson.h"
#include "fuzz/Fuzz.h"
#include "signalling/Json.h"
#include "signalling/LocalDeviceTable.h"

namespace {

struct Reports final : LocalDeviceTable::LocalSearchCallback {
    void LocalDeviceChangedCb(const std::string& deviceId, const LocalDevRecord& /*dev*/) override { last = deviceId; }

    std::string last;
};

} // namespace

std::vector<std::string> FuzzSeeds()
{
    return {R"({"SerialNum":"CAM1","DevPort":80,"More":[1.5,null,{"a":"\u00e9"}]})"
            "\n"
            R"({"SerialNum":"CAM1"})"};
}

void FuzzOne(std::string_view input)
{
    Reports reports;
    LocalDeviceTable table(reports);
    std::string json;
    for (std::int64_t nowMs = 0; !input.empty(); nowMs += 4000) {
        const std::string_view reply = input.substr(0, input.find('\n'));
        input.remove_prefix(std::min(reply.size() + 1, input.size()));

        // Whatever was accepted can be read back.
        for (const std::string& text : {std::string(reply), ClosedJson(reply)}) {
            reports.last.clear();
            rapidjson::Document view;
            if (table.ParseDeviceReply(text, 0xC0000201, nowMs) == 0 && !reports.last.empty())
                Require(table.GetLocalDeviceJson(reports.last, json) == 0 && ParseJson(json, view));
        }
        table.DropSilentDevices(nowMs);
    }
    table.GetAllLocalDevice(json);
}

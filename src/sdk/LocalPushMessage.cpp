#include "sdk/LocalPushMessage.h"

#include "platform/Log.h"
#include "runtime/JsonNesting.h"
#include "sdk/HostRecords.h"

#include <json/json.h>

#include <iterator>
#include <limits>
#include <map>

namespace netaccess_p2pquorvasdk {

namespace {

using Kind = LocalPushMessageKind;

constexpr std::pair<std::string_view, Kind> kKindOfType[] = {
    {"login", Kind::Login},
    {"session_status", Kind::SessionStatus},
    {"stream_info", Kind::StreamInfo},
    {"live_playing_percent", Kind::LivePlayingPercent},
    {"cmd_start_record_search", Kind::RecordSearch},
    {"record_search", Kind::RecordSearch},
    {"record_playing_percent", Kind::RecordPlayingPercent},
    {"file_end", Kind::FileEnd},
    {"get_param", Kind::ChannelParam},
    {"nvr_voice_talk_status", Kind::IntercomStatus},
    {"pause_record", Kind::PauseRecord},
    {"resume_record", Kind::ResumeRecord},
};

constexpr std::string_view kCameraTypeMarks[] = {"IPC", "ipc", "P1", "p1", "P3", "p3", "P6", "p6"};

// jsoncpp throws when a value is asked for what it does not hold, so every access goes through these.

const Json::Value& Member(const Json::Value& object, const char* name)
{
    return object.isObject() ? object[name] : Json::Value::nullSingleton();
}

/// The size of an array, at most the limit; 0 for any other value.
Json::ArrayIndex Count(const Json::Value& array, std::size_t limit = std::numeric_limits<Json::ArrayIndex>::max())
{
    return array.isArray() ? static_cast<Json::ArrayIndex>(std::min<std::size_t>(array.size(), limit)) : 0;
}

std::string Text(const Json::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

bool IsNumber(const Json::Value& value)
{
    return value.isNumeric() || value.isBool();
}

bool IsWithin(const Json::Value& value, double lowest, double limit)
{
    return IsNumber(value) && value.asDouble() >= lowest && value.asDouble() < limit;
}

std::int32_t Int32(const Json::Value& value)
{
    return IsWithin(value, -0x1p31, 0x1p31) ? static_cast<std::int32_t>(value.asDouble()) : 0;
}

/// The low 32 bits of a number of up to 64.
std::optional<int> Low32(const Json::Value& value)
{
    if (value.isUInt64())
        return static_cast<int>(value.asUInt64());
    if (value.isInt64() || IsWithin(value, -0x1p63, 0x1p63))
        return static_cast<int>(value.asInt64());
    return std::nullopt;
}

std::uint32_t SecondsOf(const Json::Value& milliseconds)
{
    const bool fits = milliseconds.isUInt64() || IsWithin(milliseconds, 0, 0x1p63);
    return fits ? static_cast<std::uint32_t>(milliseconds.asUInt64() / 1000) : 0;
}

void ReadSwitch(const Json::Value& value, std::uint8_t& field)
{
    if (IsNumber(value))
        field = value.asBool() ? 1 : 0;
}

std::vector<P2PRecordItem> ReadRecords(const Json::Value& data)
{
    // By the unsigned start time that the host reads, which goes on ascending past 2038.
    std::map<std::uint32_t, P2PRecordItem> byStart;
    for (Json::ArrayIndex i = 0; i < Count(data); ++i) {
        const Json::Value& record = data[i];
        if (!record.isObject())
            continue;
        P2PRecordItem item{};
        if (IsNumber(record["file_type"]))
            item.nFileType = Low32(record["file_type"]) == kFileType1 ? kFileType1 : kFileType2;
        item.nStartTime = SecondsOf(record["ST"]);
        item.nEndTime = SecondsOf(record["ET"]);
        item.nTotalTime = SecondsOf(record["TT"]);
        byStart.emplace(item.nStartTime, item);
    }
    std::vector<P2PRecordItem> items;
    items.reserve(byStart.size());
    for (const auto& entry : byStart)
        items.push_back(entry.second);
    return items;
}

P2PLocalDevice ReadDevice(const Json::Value& device)
{
    P2PLocalDevice item{};
    SetText(item.szSerialNum, Text(Member(device, "SerialNum")));
    SetText(item.szLocalIp, Text(Member(device, "dev_local_ip")));
    item.nLocalPort = Int32(Member(device, "dev_local_port"));
    item.nChannelNum = Int32(Member(device, "DevChannelNum"));
    if (Member(device, "DEVICE_TYPE").isString()) {
        const std::string type = Text(device["DEVICE_TYPE"]);
        const bool camera = std::any_of(std::begin(kCameraTypeMarks), std::end(kCameraTypeMarks),
                                        [&](std::string_view mark) { return type.find(mark) != std::string::npos; });
        item.nDevClass = camera ? kDeviceCamera : kDeviceRecorder;
        SetText(item.szDeviceType, type);
    }
    const Json::Value& online = Member(device, "DevOnlineSta");
    item.bOnline = online.isBool() && online.asBool() ? 1 : 0;
    return item;
}

void ReadStream(const Json::Value& stream, P2PStreamInfo& info)
{
    info.nNowResolution = Int32(Member(stream, "now_resolution"));
    info.nTotalRate = Int32(Member(Member(stream, "frame_rate"), "totle_rate"));
    info.nNowRate = Int32(Member(Member(stream, "frame_rate"), "now_rate"));
    const Json::Value& names = Member(stream, "resolution");
    for (Json::ArrayIndex i = 0; i < Count(names, std::size(info.szResolution)); ++i)
        SetText(info.szResolution[i], Text(names[i]));
}

void ReadCodecs(const Json::Value& enable, __tagChannelInfo& info)
{
    info.nNowCodeType = Int32(Member(enable, "now_code_type"));
    ReadSwitch(Member(enable, "isopen"), info.bH265Open);
    const Json::Value& codecs = Member(enable, "exist_code_type");
    for (Json::ArrayIndex i = 0; i < Count(codecs); ++i) {
        const std::string codec = Text(codecs[i]);
        if (codec == "H264")
            info.bH264 = 1;
        if (codec == "H265")
            info.bH265 = 1;
    }
}

void ReadChannelInfo(const Json::Value& root, __tagChannelInfo& info)
{
    SetText(info.szDeviceId, Text(root["device_id"]));
    info.nChannel = Int32(root["channel_id"]);
    SetText(info.szChannelName, Text(root["channel_name"]));
    ReadSwitch(root["motswitch"], info.bMotionSwitch);
    ReadSwitch(root["motDetOn"], info.bMotionSwitch);
    ReadCodecs(root["enable"], info);

    const Json::Value& streams = root["stream"];
    info.nStreamNum = static_cast<std::int32_t>(Count(streams, std::size(info.stStream)));
    for (int i = 0; i < info.nStreamNum; ++i)
        ReadStream(streams[i], info.stStream[i]);

    const Json::Value& available = root["tfCardAvlCap"];
    const Json::Value& total = root["tfCardTotalCap"];
    if (IsNumber(available) && IsNumber(total))
        SetText(info.szTfCard, Format("%.4f G / %.4f G", available.asFloat(), total.asFloat()));
}

void ReadDeviceInfo(const Json::Value& root, __tagDeviceInfo& info)
{
    SetText(info.szDeviceId, Text(root["device_id"]));
    SetText(info.szDevType, Text(root["devType"]));
    const Json::Value& disks = root["diskinfo"];
    info.nDiskNum = static_cast<std::int32_t>(Count(disks, std::size(info.stDisk)));
    for (int i = 0; i < info.nDiskNum; ++i) {
        info.stDisk[i].nDiskPort = Int32(Member(disks[i], "DiskPort"));
        info.stDisk[i].nDiskAvlCap = Int32(Member(disks[i], "DiskAvlCap"));
        info.stDisk[i].nDiskTotalCap = Int32(Member(disks[i], "DiskTotalCap"));
    }
}

Kind KindOf(const Json::Value& root)
{
    if (Member(root, "type").isNull())
        return Member(root, "devices").isNull() ? Kind::Other : Kind::Devices;
    const std::string type = Text(root["type"]);
    if (type == "get_param" && root["devType"].isString() && Text(root["devType"]) != "IPC")
        return Kind::DeviceInfo;
    for (const auto& [name, kind] : kKindOfType) {
        if (type == name)
            return kind;
    }
    return Kind::Other;
}

bool Parse(std::string_view text, Json::Value& root)
{
    if (text.empty() || !JsonNestingIsBounded(text))
        return false;
    try {
        return Json::Reader(Json::Features::strictMode()).parse(text.data(), text.data() + text.size(), root, false);
    } catch (const Json::Exception&) {
        // The reader's own depth limit: it skips comments in some places, and a comment can hide nesting from ours.
        return false;
    }
}

} // namespace

std::optional<LocalPushMessage> ParseLocalPushMessage(std::string_view text)
{
    Json::Value root;
    if (!Parse(text.substr(0, text.find('\0')), root))
        return std::nullopt;

    LocalPushMessage message;
    message.nKind = KindOf(root);
    message.nCode = Low32(Member(root, "code")).value_or(0);
    message.strDeviceId = Text(Member(root, "device_id"));
    message.nChannel = Low32(Member(root, "channel_id"));
    message.nPercent = Low32(Member(root, "percent")).value_or(0);

    if (message.nKind == Kind::RecordSearch) {
        message.records = ReadRecords(Member(root, "data"));
    } else if (message.nKind == Kind::Devices) {
        const Json::Value& devices = Member(root, "devices");
        for (Json::ArrayIndex i = 0; i < Count(devices); ++i)
            message.devices.push_back(ReadDevice(devices[i]));
    } else if (message.nKind == Kind::ChannelParam) {
        ReadChannelInfo(root, message.stChannelInfo);
    } else if (message.nKind == Kind::DeviceInfo) {
        ReadDeviceInfo(root, message.stDeviceInfo);
    }
    return message;
}

} // namespace netaccess_p2pquorvasdk

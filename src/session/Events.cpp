#include "session/Events.h"

#include "platform/Ipv4.h"
#include "session/EventText.h"
#include "session/nat/NetInfo.h"
#include "signalling/Json.h"

namespace {

void AddNetInfo(EventText& event, const char* name, const NetInfo& info)
{
    event.BeginObject(name).Add("nat_type", static_cast<int>(info.natType));
    event.Add("public_ip", MsIPv4IntToStr(info.mapAddr[0].ip)).Add("public_port", info.mapAddr[0].port);
    event.Add("port_change_law", static_cast<int>(info.Law())).Add("port_change_value", info.PortChangeValue());
    event.EndObject();
}

std::string StatusEvent(const char* type, std::string_view id, int channel, int code)
{
    return EventText(type, id).Add("channel_id", channel).Add("code", code).Finish();
}

std::string StreamEvent(const char* type, std::string_view id, int channel, int stream, int code, int percent,
                        ConnType connType)
{
    EventText event(type, id);
    event.Add("channel_id", channel).Add("stream_id", stream).Add("code", code);
    return event.Add("percent", percent).Add("connType", connType).Finish();
}

/// The names of a menu, from the top down.
using MenuNames = std::initializer_list<std::string_view>;

void AddMenuNames(EventText& event, MenuNames names)
{
    std::size_t level = 0;
    for (const std::string_view name : names)
        event.Add(kMenuLevels.at(level++), name);
}

/// An event that carries the device's own JSON object, if there is one. Its two forms order their members differently.
std::string DeviceJsonEvent(const char* type, std::string_view id, MenuNames menu, std::optional<int> channel, int code,
                            std::string_view data)
{
    rapidjson::Document device;
    if (data.empty() || !ParseJson(data, device) || !device.IsObject()) {
        EventText event(type, id);
        AddMenuNames(event, menu);
        if (channel)
            event.Add("channel_id", *channel);
        return event.Add("code", code).Finish();
    }

    // Ours come last, so that they win over members of the same name that the device has sent.
    EventText event;
    for (auto member = device.MemberBegin(); member != device.MemberEnd(); ++member)
        event.AddValue({member->name.GetString(), member->name.GetStringLength()}, member->value);
    event.Add("type", type).Add("code", code).Add("device_id", id);
    if (channel)
        event.Add("channel_id", *channel);
    AddMenuNames(event, menu);
    return event.Finish();
}

} // namespace

std::string BuildLoginString(int code, int percent)
{
    return EventText().Add("type", "login").Add("code", code).Add("percent", percent).Finish();
}

std::string BuildSessionStatusString(std::string_view id, int code)
{
    return EventText("session_status", id).Add("code", code).Finish();
}

std::string BuildP2pStatusString(std::string_view id, ConnType connType, int code)
{
    return EventText("p2p_status", id).Add("connType", connType).Add("code", code).Finish();
}

std::string BuildNatInfoString(std::string_view id, const NetInfo& appNetInfo, const NetInfo& devNetInfo)
{
    EventText event("nat_info", id);
    AddNetInfo(event, "app_nat", appNetInfo);
    AddNetInfo(event, "dev_nat", devNetInfo);
    return event.Finish();
}

std::string BuildStreamInfoString(std::string_view id, int channel, int code, std::uint8_t hd, std::uint8_t bd,
                                  std::uint8_t fluent)
{
    EventText event("stream_info", id);
    event.Add("channel_id", channel).Add("code", code);
    return event.Add("HD", hd).Add("BD", bd).Add("fluent", fluent).Finish();
}

std::string BuildLivePlayResultString(std::string_view id, int channel, int stream, int code, int devLiveplayCode,
                                      int percent, ConnType connType, std::uint8_t hd, std::uint8_t bd,
                                      std::uint8_t fluent, std::uint8_t high)
{
    EventText event("live_playing_percent", id);
    event.Add("channel_id", channel).Add("stream_id", stream).Add("code", code);
    event.Add("dev_liveplay_code", devLiveplayCode).Add("percent", percent).Add("connType", connType);
    return event.Add("HD", hd).Add("BD", bd).Add("fluent", fluent).Add("high_ppd_ch", high).Finish();
}

std::string BuildLivePlayingPercentString(std::string_view id, int channel, int stream, int code, int percent,
                                          ConnType connType)
{
    return StreamEvent("live_playing_percent", id, channel, stream, code, percent, connType);
}

std::string BuildRecordPlayingPercentString(std::string_view id, int channel, int stream, int code, int percent,
                                            ConnType connType)
{
    return StreamEvent("record_playing_percent", id, channel, stream, code, percent, connType);
}

std::string BuildDownloadRecordFileString(std::string_view id, int channel, int stream, int code, int percent,
                                          ConnType connType)
{
    return StreamEvent("download_record_file", id, channel, stream, code, percent, connType);
}

std::string BuildLiveAudioStatusString(std::string_view id, int channel, int code)
{
    return StatusEvent("live_audio_status", id, channel, code);
}

std::string BuildPtzStatusString(std::string_view id, int channel, int code)
{
    return StatusEvent("ptz_status", id, channel, code);
}

std::string BuildDevUpdateString(std::string_view id, int channel, int code)
{
    return StatusEvent("dev_update", id, channel, code);
}

std::string BuildPauseRecordString(std::string_view id, int channel, int code)
{
    return StatusEvent("pause_record", id, channel, code);
}

std::string BuildResumeRecordString(std::string_view id, int channel, int code)
{
    return StatusEvent("resume_record", id, channel, code);
}

std::string BuildVariableRecordString(std::string_view id, int channel, int code)
{
    return StatusEvent("variable_record", id, channel, code);
}

std::string BuildSwitchFaceModeString(std::string_view id, int channel, int code)
{
    return StatusEvent("switch_face_mode", id, channel, code);
}

std::string BuildVoiceTalkStatusString(std::string_view id, int channel, int code, bool nvrFlag)
{
    return StatusEvent(nvrFlag ? "nvr_voice_talk_status" : "voice_talk_status", id, channel, code);
}

std::string BuildRecordSearchString(std::string_view id, int channel, int stream, int code,
                                    const rapidjson::Value& data)
{
    EventText event("record_search", id);
    return event.Add("channel_id", channel).Add("stream_id", stream).Add("code", code).AddValue("data", data).Finish();
}

std::string BuildFileEndString(std::string_view id, int channel)
{
    return EventText("file_end", id).Add("channel_id", channel).Finish();
}

std::string BuildUploadFaceLibString(std::string_view id, int code)
{
    return EventText("upload_face_lib", id).Add("code", code).Finish();
}

std::string BuildGetParamString(std::string_view id, int channel, int code, std::string_view data)
{
    return DeviceJsonEvent("get_param", id, {}, channel, code, data);
}

std::string BuildSetParamString(std::string_view id, int channel, int code, std::string_view data)
{
    return DeviceJsonEvent("set_param", id, {}, channel, code, data);
}

std::string BuildGetMainMenuBarString(std::string_view id, int code, std::string_view data)
{
    return DeviceJsonEvent("get_main_menu_bar", id, {}, std::nullopt, code, data);
}

std::string BuildGetChildMenuBarString(std::string_view id, std::string_view mainMenu, int code, std::string_view data)
{
    return DeviceJsonEvent("get_child_menu_bar", id, {mainMenu}, std::nullopt, code, data);
}

std::string BuildGetChildMenuParamString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                         int channel, int code, std::string_view data)
{
    return DeviceJsonEvent("get_child_menu_param", id, {mainMenu, childMenu}, channel, code, data);
}

std::string BuildSetChildMenuParamString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                         int channel, int code, std::string_view data)
{
    return DeviceJsonEvent("set_child_menu_param", id, {mainMenu, childMenu}, channel, code, data);
}

std::string BuildGetThirdMenuBarString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                       int code, std::string_view data)
{
    return DeviceJsonEvent("get_third_menu_bar", id, {mainMenu, childMenu}, std::nullopt, code, data);
}

std::string BuildGetThirdMenuParamString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                         std::string_view thirdMenu, int code, std::string_view data)
{
    return DeviceJsonEvent("get_third_menu_param", id, {mainMenu, childMenu, thirdMenu}, std::nullopt, code, data);
}

std::string BuildSetThirdMenuParamString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                         std::string_view thirdMenu, int code, std::string_view data)
{
    return DeviceJsonEvent("set_third_menu_param", id, {mainMenu, childMenu, thirdMenu}, std::nullopt, code, data);
}

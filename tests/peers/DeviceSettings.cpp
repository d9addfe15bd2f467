/*
 * Keeps the settings that clients store and builds the JSON answers to parameter and menu
 * requests. Each value lies under a place, a string made from the channel and the stream or menu
 * path, and then under its member name. Values are kept as JSON text, so they go into an answer as
 * they are, and defaults stand in for what nobody has set. Reading and writing must build the same
 * place for a value to be found again.
 */
#include "peers/DeviceSettings.h"

#include <set>

namespace peers {
namespace {

/// The members of a command that say who asks for what, and so are no settings.
const std::set<std::string> kEnvelope{"device_id",      "dev_username", "dev_passwd", "pwd_encrypt", "dev_local_ip",
                                      "dev_local_port", "cmd",          "cmd_type",   "channel",     "channel_id",
                                      "stream",         "main_menu",    "child_menu", "third_menu"};

std::string ChannelPlace(int channel)
{
    return "channel " + std::to_string(channel);
}

std::string StreamPlace(int channel, int stream)
{
    return ChannelPlace(channel) + " stream " + std::to_string(stream);
}

std::string MenuPlace(const rapidjson::Value& command, int channel)
{
    // A missing level leaves an empty part: main_menu "video" and child_menu "encode" on channel 0
    // give "channel 0/video/encode/".
    std::string place = ChannelPlace(channel);
    for (const char* level : {"main_menu", "child_menu", "third_menu"})
        place += '/' + JsonString(command, level).value_or("");
    return place;
}

} // namespace

std::string Quoted(std::string_view text)
{
    // StringRef only points at its text, so the copy has to live until WriteJson is done.
    const std::string copy(text);
    return WriteJson(rapidjson::Value(rapidjson::StringRef(copy)));
}

std::string DeviceSettings::Answer(std::uint32_t number, std::string_view json)
{
    rapidjson::Document command;
    ParseJson(json, command);
    const int channel = JsonInt(command, "channel").value_or(0);
    // Stays empty when the command names no stream, which tells a setting of the channel from one
    // of a stream.
    const auto stream = JsonInt(command, "stream");

    switch (number) {
    case kGetParam:
        // A camera is its own one channel.
        return m_options.type == "IPC" || JsonString(command, "cmd_type") == "channel_info" ? ChannelInfo(channel)
                                                                                            : DeviceInfo();
    case kGetMainMenu:
        return R"({"menus":["video","network"]})";
    case kGetChildMenu:
        return R"({"menus":["encode","overlay"]})";
    case kGetThirdMenu:
        return R"({"menus":["day","night"]})";
    case kGetChildParam:
    case kGetThirdParam:
        return MenuValues(MenuPlace(command, channel));
    case kSetParam:
        Store(stream ? StreamPlace(channel, *stream) : ChannelPlace(channel), command);
        return R"({"result":0})";
    // Of the numbers that CarriesJson lets through, only the two that set menu parameters get
    // here.
    default:
        Store(MenuPlace(command, channel), command);
        return R"({"result":0})";
    }
}

std::string DeviceSettings::ChannelName(int channel) const
{
    // Reads the name back from the same answer a client would get, so default and stored names
    // agree, and parsing removes the quotes and escapes.
    rapidjson::Document info;
    ParseJson(ChannelInfo(channel), info);
    return JsonString(info, "channel_name").value_or("");
}

// Returns JSON text, so the fallback must be JSON as well: a string needs Quoted, while false or
// 25 can stand bare.
std::string DeviceSettings::Value(const std::string& place, const std::string& name, const std::string& fallback) const
{
    const auto members = m_values.find(place);
    return members != m_values.end() && members->second.count(name) ? members->second.at(name) : fallback;
}

std::string DeviceSettings::ChannelInfo(int channel) const
{
    const std::string place = ChannelPlace(channel);
    std::string info =
        R"({"channel_name":)" + Value(place, "channel_name", Quoted("Channel " + std::to_string(channel)));
    info += R"(,"motswitch":)" + Value(place, "motswitch", "false");
    // Stored members are flat. This one is set as now_code_type on the channel but is shown inside
    // enable.
    info += R"(,"enable":{"now_code_type":)" + Value(place, "now_code_type", "1");
    info += R"(,"isopen":)" + Value(place, "isopen", "false") + R"(,"exist_code_type":["H264","H265"]},"stream":[)";
    for (int stream = 0; stream < 2; ++stream) {
        const std::string streamPlace = StreamPlace(channel, stream);
        info += (stream == 0 ? "" : ",");
        // Unless set, the resolution is the stream's own index: 0 for the first stream and 1 for
        // the second.
        info += R"({"now_resolution":)" + Value(streamPlace, "now_resolution", std::to_string(stream));
        info += R"(,"frame_rate":{"totle_rate":30,"now_rate":)" + Value(streamPlace, "now_rate", "25");
        info += R"(},"resolution":["1920x1080","1280x720","640x360"]})";
    }
    info += ']';
    if (m_options.type == "IPC")
        info += R"(,"devType":"IPC","tfCardAvlCap":12.5,"tfCardTotalCap":32)";
    return info + '}';
}

std::string DeviceSettings::DeviceInfo() const
{
    return R"({"devType":)" + Quoted(m_options.type) +
           R"(,"diskinfo":[{"DiskPort":1,"DiskTotalCap":2000,"DiskAvlCap":1500},)"
           R"({"DiskPort":2,"DiskTotalCap":4000,"DiskAvlCap":250}]})";
}

std::string DeviceSettings::MenuValues(const std::string& place) const
{
    // Starting with result means that each stored member can simply put a comma before itself. A
    // place where nothing is stored gives {"result":0}.
    std::string values = R"({"result":0)";
    if (const auto members = m_values.find(place); members != m_values.end())
        for (const auto& [name, value] : members->second)
            values += ',' + Quoted(name) + ':' + value;
    return values + '}';
}

void DeviceSettings::Store(const std::string& place, const rapidjson::Value& command)
{
    if (!command.IsObject())
        return;
    // Merges into what is there: members named in the command replace their old values, and the
    // rest stay. A command with cmd, channel 1 and now_rate 15 stores just now_rate, as the text
    // 15, under "channel 1".
    for (auto member = command.MemberBegin(); member != command.MemberEnd(); ++member)
        if (!kEnvelope.count(member->name.GetString()))
            m_values[place][member->name.GetString()] = WriteJson(member->value);
}

} // namespace peers

// Host texts (device id, user name, password and channel name, one to a line) into every command text that the SDK
// builds, and the whole input as a command text of its own; each through the core's reader and written again for the
// device. A command that the core accepts must reach the device as JSON, with the host's texts as the host gave them.
#include "fuzz/Fuzz.h"
#include "sdk/CommandTexts.h"
#include "session/Command.h"
#include "signalling/Redact.h"

#include <json/json.h>

using namespace netaccess_p2pquorvasdk;

namespace {

/// Another reader than the core's: what the device gets must be JSON to any reader.
bool IsJson(const std::string& text)
{
    Json::Value root;
    return Json::Reader(Json::Features::strictMode()).parse(text, root, false);
}

/// What goes to the device, and what goes to the log.
void RequireWrittenAgain(const Command& command)
{
    const std::string json = command.Json();
    Command again;
    Require(again.Parse(json) && again.Json() == json && IsJson(json));
    Require(IsJson(WithoutPassword(json)));
}

std::string_view TakeLine(std::string_view& input)
{
    const std::string_view line = input.substr(0, input.find('\n'));
    input.remove_prefix(std::min(line.size() + 1, input.size()));
    return line;
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    const std::string deep = std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']');
    return {
        R"({"cmd":"cmd_set_param","device_id":"D","a":2e308})",
        R"({"cmd":"cmd_get_child_menu_param","main_menu":"m","x":[-10e308]})",
        R"({"cmd":"cmd_set_third_menu_param","device_id":"D","x":{"y":1.8e308}})",
        R"({"cmd":"cmd_set_param","x":)" + deep + "}",
        "CAM\"1\nad\\min\npass\x01word\n\xC3\xA9t\xE9\x7F",
    };
}

void FuzzOne(std::string_view input)
{
    // Without a "cmd" member, or without an object, no command goes anywhere.
    Command raw;
    if (raw.Parse(input) && raw.Has("cmd"))
        RequireWrittenAgain(raw);

    PlayParam play{};
    std::string_view rest = input;
    SetText(play.szDeviceId, TakeLine(rest));
    SetText(play.szUserName, TakeLine(rest));
    SetText(play.szPassword, TakeLine(rest));
    const std::string_view name = TakeLine(rest);
    play.nChannel = static_cast<int>(input.size()) - 100;
    play.nStreamType = static_cast<int>(rest.size());
    const RecordRange range{static_cast<int>(name.size()), 0xFFFFFFFF, static_cast<std::uint32_t>(rest.size())};

    const std::string texts[] = {
        Commands::BuildSession(play),
        Commands::GetStreamInfo(play),
        Commands::PlayLiveVideo(play),
        Commands::StopLiveVideo(play),
        Commands::PlayLiveAudio(play),
        Commands::StopLiveAudio(play),
        Commands::Ptz(play, {kPtzStart, kPtzUp}),
        Commands::StartTalk(play),
        Commands::StopTalk(play),
        Commands::StartIntercom(play),
        Commands::StopIntercom(play),
        Commands::SearchRecord(play, range),
        Commands::PlayRecord(play, range),
        Commands::SeekRecord(play, range),
        Commands::StopRecord(play),
        Commands::PauseRecord(play, true),
        Commands::PlaySpeed(play, kSpeedDouble),
        Commands::GetChannelParam(play),
        Commands::GetDeviceInfo(play),
        Commands::SyncTime(play, ~std::uint64_t{0}),
        Commands::SetMotionDetection(play, true),
        Commands::SetChannelName(play, name),
        Commands::SetFrameRate(play, -1, 25),
        Commands::SetResolution(play, 1, 2),
        Commands::SetCodeType(play, 3),
        Commands::SetH265(play, true, false),
        Commands::FormatDisk(play, 1),
        Commands::Restart(play),
        Commands::FactoryReset(play),
        Commands::SetMotionRecording(play, false),
        Commands::SetSceneMode(play, 4),
    };
    for (const std::string& text : texts) {
        Command command;
        Require(command.Parse(text) && command.Text("cmd").has_value());
        Require(command.Text("device_id") == TextOf(play.szDeviceId) &&
                command.Text("dev_username") == TextOf(play.szUserName) &&
                command.Text("dev_passwd") == TextOf(play.szPassword));
        RequireWrittenAgain(command);
    }
    Command named;
    Require(named.Parse(texts[21]) && named.Text("channel_name") == name);
}

#include "sdk/CommandTexts.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Process.h"

#include <cinttypes>
#include <optional>

namespace netaccess_p2pquorvasdk::Commands {

namespace {

/// How many seconds of a recording the device is asked to send at a time.
constexpr int kDurationSeconds = 10;

constexpr const char* kTalkAudio = R"("samplerate":8000,"audioencodetype":1,"audiochannelnum":1,"audiobitwidth":16)";

/// Bytes above 0x7F pass as they are: hosts and devices agree on their encoding, which need not be UTF-8.
std::string Escaped(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            escaped += {'\\', c};
        else if (static_cast<unsigned char>(c) < 0x20)
            escaped += Format("\\u%04X", static_cast<unsigned>(c));
        else
            escaped += c;
    }
    return escaped;
}

/// The record's three texts, each as a whole member.
struct Identity {
    explicit Identity(const PlayParam& play)
        : device(R"("device_id":")" + Escaped(TextOf(play.szDeviceId)) + '"'),
          user(R"("dev_username":")" + Escaped(TextOf(play.szUserName)) + '"'),
          password(R"("dev_passwd":")" + Escaped(TextOf(play.szPassword)) + '"')
    {
    }

    std::string device;
    std::string user;
    std::string password;
};

/// The two openings that most commands share; the members follow directly on the command's name.
std::string Spaced(const PlayParam& play, const char* cmd, const std::string& members)
{
    return Format(R"({"device_id":"%s", "dev_username": "%s","dev_passwd":"%s","cmd":"%s"%s})",
                  Escaped(TextOf(play.szDeviceId)).c_str(), Escaped(TextOf(play.szUserName)).c_str(),
                  Escaped(TextOf(play.szPassword)).c_str(), cmd, members.c_str());
}

std::string Compact(const PlayParam& play, const char* cmd, const std::string& members = {})
{
    const Identity id(play);
    return '{' + id.device + ',' + id.user + ',' + id.password + R"(,"cmd":")" + cmd + '"' + members + '}';
}

std::string OnChannel(const PlayParam& play, const char* cmd, const std::string& members = {})
{
    return Spaced(play, cmd, Format(R"(, "channel_id":%d)", play.nChannel) + members);
}

std::string LiveVideo(const PlayParam& play, const char* cmd)
{
    return Spaced(play, cmd, Format(R"(, "channels":[%d], "stream_type":[%d])", play.nChannel, play.nStreamType));
}

std::string BothChannels(const PlayParam& play)
{
    return Format(R"("channel_id":%d,"channel":%d)", play.nChannel, play.nChannel);
}

std::string ChannelSetting(const PlayParam& play, const std::string& members)
{
    return Compact(play, "cmd_set_param", R"(,"cmd_type":"channel_info",)" + BothChannels(play) + ',' + members);
}

std::string DeviceSetting(const PlayParam& play, const std::string& members)
{
    const Identity id(play);
    return '{' + id.user + ',' + id.password + ',' + id.device + R"(,"cmd":"cmd_set_param",)" + BothChannels(play) +
           ',' + members + '}';
}

const char* Boolean(bool value)
{
    return value ? "true" : "false";
}

/// Seconds east of UTC, as the local clock reads now.
int TimeZone()
{
    return LocalUtcOffset(GetTimeSec());
}

std::string TypeAndZone(const RecordRange& range)
{
    const bool known = range.nFileType == kFileType1 || range.nFileType == kFileType2;
    return Format(R"("file_type":%d, "time_zone": %d)", known ? range.nFileType : int{kFileTypeAny}, TimeZone());
}

std::string Times(const RecordRange& range)
{
    return Format(R"("start_time":%)" PRIu64 R"(, "end_time":%)" PRIu64, std::uint64_t{range.nStartTime} * 1000,
                  std::uint64_t{range.nEndTime} * 1000);
}

/// Devices number their twelve movements from 1 in pairs: start, then stop.
std::optional<int> PtzCommand(const __tagNewP2pPtzParam& ptz)
{
    if (ptz.nAction != kPtzStart && ptz.nAction != kPtzStop)
        return std::nullopt;
    if (ptz.nDirection >= kPtzUp && ptz.nDirection <= kPtzDownRight)
        return (ptz.nDirection - kPtzUp) * 2 + ptz.nAction;
    if (ptz.nDirection >= kPtzZoomIn && ptz.nDirection <= kPtzFocusFar)
        return 16 + (ptz.nDirection - kPtzZoomIn) * 2 + ptz.nAction;
    return std::nullopt;
}

} // namespace

std::string BuildSession(const PlayParam& play)
{
    return Compact(play, "cmd_continue_record_stream");
}

std::string GetStreamInfo(const PlayParam& play)
{
    return OnChannel(play, "cmd_get_stream_info");
}

std::string PlayLiveVideo(const PlayParam& play)
{
    return LiveVideo(play, "cmd_play_live_video");
}

std::string StopLiveVideo(const PlayParam& play)
{
    return LiveVideo(play, "cmd_stop_live_video");
}

std::string PlayLiveAudio(const PlayParam& play)
{
    return OnChannel(play, "cmd_play_live_audio");
}

std::string StopLiveAudio(const PlayParam& play)
{
    return OnChannel(play, "cmd_stop_live_audio");
}

std::string Ptz(const PlayParam& play, const __tagNewP2pPtzParam& ptz)
{
    const auto command = PtzCommand(ptz);
    return command ? OnChannel(play, "cmd_ptz_control", Format(R"(, "ptz_cmd":%d)", *command)) : std::string();
}

std::string StartTalk(const PlayParam& play)
{
    return Compact(play, "cmd_start_voice_talk", Format(R"(,"channel_id":%d,%s)", play.nChannel, kTalkAudio));
}

std::string StopTalk(const PlayParam& play)
{
    return Compact(play, "cmd_stop_voice_talk", Format(R"(,"channel_id":%d)", play.nChannel));
}

std::string StartIntercom(const PlayParam& play)
{
    return Compact(play, "cmd_start_nvr_voice_talk", Format(",%s", kTalkAudio));
}

std::string StopIntercom(const PlayParam& play)
{
    return Compact(play, "cmd_stop_nvr_voice_talk");
}

std::string SearchRecord(const PlayParam& play, const RecordRange& range)
{
    return OnChannel(
        play, "cmd_start_record_search",
        Format(R"(, %s, %s, "stream_id": %d)", TypeAndZone(range).c_str(), Times(range).c_str(), play.nStreamType));
}

std::string PlayRecord(const PlayParam& play, const RecordRange& range)
{
    return Spaced(play, "cmd_play_record_stream",
                  Format(R"(,"channel_id":%d, %s,%s, "duration":%d,"stream_id": %d)", play.nChannel,
                         TypeAndZone(range).c_str(), Times(range).c_str(), kDurationSeconds, play.nStreamType));
}

std::string SeekRecord(const PlayParam& play, const RecordRange& range)
{
    return OnChannel(play, "cmd_skip_record_stream",
                     Format(R"(, %s, %s, "duration":%d, "stream_id": %d)", TypeAndZone(range).c_str(),
                            Times(range).c_str(), kDurationSeconds, play.nStreamType));
}

std::string StopRecord(const PlayParam& play)
{
    return OnChannel(play, "cmd_stop_record_stream", Format(R"(, "stream_id": %d)", play.nStreamType));
}

std::string PauseRecord(const PlayParam& play, bool pause)
{
    const Identity id(play);
    return Format(R"({"cmd":"%s",%s,%s,%s,"channel_id":%d,"stream_id":%d,"down_record_file_flag":0,"pwd_encrypt":0})",
                  pause ? "cmd_pause_record_stream" : "cmd_regain_record_stream", id.device.c_str(), id.user.c_str(),
                  id.password.c_str(), play.nChannel, play.nStreamType);
}

std::string PlaySpeed(const PlayParam& play, int speed)
{
    return OnChannel(play, "cmd_change_frame_rate_times",
                     Format(R"(,"time_zone": %d,"duration":%d,"frame_rate_times":%d)", TimeZone(), kDurationSeconds,
                            speed == kSpeedDouble ? 2 : 1));
}

std::string GetChannelParam(const PlayParam& play)
{
    const Identity id(play);
    return Format(R"({%s,%s,"cmd_type":"channel_info","cmd":"cmd_get_param","channel_id":%d,%s,"channel":%d})",
                  id.user.c_str(), id.device.c_str(), play.nChannel, id.password.c_str(), play.nChannel);
}

std::string GetDeviceInfo(const PlayParam& play)
{
    return Compact(play, "cmd_get_param", R"(,"channel_id":0,"channel":0)");
}

std::string SyncTime(const PlayParam& play, std::uint64_t timeStamp)
{
    const Identity id(play);
    return Format(R"({"channel_id":%d,%s,%s,%s,"cmd":"cmd_set_param","channel":%d,"timeStamp":%s,"timeZone":%d})",
                  play.nChannel, id.password.c_str(), id.user.c_str(), id.device.c_str(), play.nChannel,
                  std::to_string(timeStamp).c_str(), TimeZone());
}

std::string SetMotionDetection(const PlayParam& play, bool on)
{
    return ChannelSetting(play, Format(R"("motswitch":%s,"motDeton":%s)", Boolean(on), Boolean(on)));
}

std::string SetChannelName(const PlayParam& play, std::string_view name)
{
    const Identity id(play);
    return Format(R"({%s,%s,"cmd_type":"channel_info","cmd":"cmd_set_param","channel_name":"%s","channel_id":%d,%s,)"
                  R"("channel":%d})",
                  id.device.c_str(), id.user.c_str(), Escaped(name).c_str(), play.nChannel, id.password.c_str(),
                  play.nChannel);
}

std::string SetFrameRate(const PlayParam& play, int stream, int rate)
{
    return ChannelSetting(play, Format(R"("stream":%d,"now_rate":%d)", stream, rate));
}

std::string SetResolution(const PlayParam& play, int stream, int resolution)
{
    return ChannelSetting(play, Format(R"("stream":%d,"now_resolution":%d)", stream, resolution));
}

std::string SetCodeType(const PlayParam& play, int codeType)
{
    return ChannelSetting(play, Format(R"("now_code_type":%d,"enable":true)", codeType));
}

std::string SetH265(const PlayParam& play, bool open, bool enable)
{
    return ChannelSetting(play, Format(R"("isopen":%s,"enable":%s)", Boolean(open), Boolean(enable)));
}

std::string FormatDisk(const PlayParam& play, int diskPort)
{
    return ChannelSetting(play, Format(R"("DiskPort":%d,"tfCardFormat":true)", diskPort));
}

std::string Restart(const PlayParam& play)
{
    return ChannelSetting(play, R"("restart":true)");
}

std::string FactoryReset(const PlayParam& play)
{
    return ChannelSetting(play, R"("factory_reset":true)");
}

std::string SetMotionRecording(const PlayParam& play, bool on)
{
    return DeviceSetting(play, Format(R"("motDetRecord":%s)", Boolean(on)));
}

std::string SetSceneMode(const PlayParam& play, int sceneMode)
{
    return DeviceSetting(play, Format(R"("sceneMode":%d)", sceneMode));
}

} // namespace netaccess_p2pquorvasdk::Commands

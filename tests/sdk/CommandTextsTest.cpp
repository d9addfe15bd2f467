#include "sdk/CommandTexts.h"

#include "platform/Clock.h"
#include "platform/Process.h"
#include "signalling/Json.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace netaccess_p2pquorvasdk;

namespace {

PlayParam Play()
{
    PlayParam play{};
    SetText(play.szDeviceId, "D");
    SetText(play.szUserName, "U");
    SetText(play.szPassword, "P");
    play.nChannel = 3;
    play.nStreamType = 1;
    return play;
}

TEST(CommandTexts, EachCommandHasItsExactText)
{
    SetEnv("TZ", "EAST-2");
    const PlayParam play = Play();
    const auto range = [](int fileType) { return RecordRange{fileType, 4000000000, 4000000060}; };
    std::pair<std::string, std::string> cases[] = {
        {Commands::GetStreamInfo(play),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_get_stream_info", "channel_id":3})"},
        {Commands::PlayLiveVideo(play),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_play_live_video", "channels":[3],)"
         R"( "stream_type":[1]})"},
        {Commands::StopLiveVideo(play),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_stop_live_video", "channels":[3],)"
         R"( "stream_type":[1]})"},
        {Commands::PlayLiveAudio(play),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_play_live_audio", "channel_id":3})"},
        {Commands::StopLiveAudio(play),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_stop_live_audio", "channel_id":3})"},
        {Commands::Ptz(play, {2, 13}),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_ptz_control", "channel_id":3,)"
         R"( "ptz_cmd":2})"},
        {Commands::StartTalk(play),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_start_voice_talk","channel_id":3,)"
         R"("samplerate":8000,"audioencodetype":1,"audiochannelnum":1,"audiobitwidth":16})"},
        {Commands::StopTalk(play),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_stop_voice_talk","channel_id":3})"},
        {Commands::StartIntercom(play),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_start_nvr_voice_talk","samplerate":8000,)"
         R"("audioencodetype":1,"audiochannelnum":1,"audiobitwidth":16})"},
        {Commands::StopIntercom(play),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_stop_nvr_voice_talk"})"},
        {Commands::SearchRecord(play, range(0)),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_start_record_search", "channel_id":3,)"
         R"( "file_type":4, "time_zone": ZONE, "start_time":4000000000000, "end_time":4000000060000, "stream_id": 1})"},
        {Commands::PlayRecord(play, range(1)),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_play_record_stream","channel_id":3,)"
         R"( "file_type":1, "time_zone": ZONE,"start_time":4000000000000, "end_time":4000000060000, "duration":10,)"
         R"("stream_id": 1})"},
        {Commands::SeekRecord(play, range(2)),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_skip_record_stream", "channel_id":3,)"
         R"( "file_type":2, "time_zone": ZONE, "start_time":4000000000000, "end_time":4000000060000, "duration":10,)"
         R"( "stream_id": 1})"},
        {Commands::StopRecord(play),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_stop_record_stream", "channel_id":3,)"
         R"( "stream_id": 1})"},
        {Commands::PauseRecord(play, true),
         R"({"cmd":"cmd_pause_record_stream","device_id":"D","dev_username":"U","dev_passwd":"P","channel_id":3,)"
         R"("stream_id":1,"down_record_file_flag":0,"pwd_encrypt":0})"},
        {Commands::PauseRecord(play, false),
         R"({"cmd":"cmd_regain_record_stream","device_id":"D","dev_username":"U","dev_passwd":"P","channel_id":3,)"
         R"("stream_id":1,"down_record_file_flag":0,"pwd_encrypt":0})"},
        {Commands::PlaySpeed(play, 0),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_change_frame_rate_times",)"
         R"( "channel_id":3,"time_zone": ZONE,"duration":10,"frame_rate_times":1})"},
        {Commands::PlaySpeed(play, 1),
         R"({"device_id":"D", "dev_username": "U","dev_passwd":"P","cmd":"cmd_change_frame_rate_times",)"
         R"( "channel_id":3,"time_zone": ZONE,"duration":10,"frame_rate_times":2})"},
        {Commands::GetChannelParam(play),
         R"({"dev_username":"U","device_id":"D","cmd_type":"channel_info","cmd":"cmd_get_param","channel_id":3,)"
         R"("dev_passwd":"P","channel":3})"},
        {Commands::GetDeviceInfo(play),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_get_param","channel_id":0,"channel":0})"},
        {Commands::SyncTime(play, 18446744073709551615u),
         R"({"channel_id":3,"dev_passwd":"P","dev_username":"U","device_id":"D","cmd":"cmd_set_param","channel":3,)"
         R"("timeStamp":18446744073709551615,"timeZone":ZONE})"},
        {Commands::SetMotionDetection(play, true),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_set_param","cmd_type":"channel_info",)"
         R"("channel_id":3,"channel":3,"motswitch":true,"motDeton":true})"},
        {Commands::SetChannelName(play, "Gate"),
         R"({"device_id":"D","dev_username":"U","cmd_type":"channel_info","cmd":"cmd_set_param",)"
         R"("channel_name":"Gate","channel_id":3,"dev_passwd":"P","channel":3})"},
        {Commands::SetFrameRate(play, 2, 15),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_set_param","cmd_type":"channel_info",)"
         R"("channel_id":3,"channel":3,"stream":2,"now_rate":15})"},
        {Commands::SetResolution(play, 2, 5),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_set_param","cmd_type":"channel_info",)"
         R"("channel_id":3,"channel":3,"stream":2,"now_resolution":5})"},
        {Commands::SetCodeType(play, 7),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_set_param","cmd_type":"channel_info",)"
         R"("channel_id":3,"channel":3,"now_code_type":7,"enable":true})"},
        {Commands::SetH265(play, true, false),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_set_param","cmd_type":"channel_info",)"
         R"("channel_id":3,"channel":3,"isopen":true,"enable":false})"},
        {Commands::FormatDisk(play, 6),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_set_param","cmd_type":"channel_info",)"
         R"("channel_id":3,"channel":3,"DiskPort":6,"tfCardFormat":true})"},
        {Commands::Restart(play),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_set_param","cmd_type":"channel_info",)"
         R"("channel_id":3,"channel":3,"restart":true})"},
        {Commands::FactoryReset(play),
         R"({"device_id":"D","dev_username":"U","dev_passwd":"P","cmd":"cmd_set_param","cmd_type":"channel_info",)"
         R"("channel_id":3,"channel":3,"factory_reset":true})"},
        {Commands::SetMotionRecording(play, false),
         R"({"dev_username":"U","dev_passwd":"P","device_id":"D","cmd":"cmd_set_param","channel_id":3,"channel":3,)"
         R"("motDetRecord":false})"},
        {Commands::SetSceneMode(play, 4),
         R"({"dev_username":"U","dev_passwd":"P","device_id":"D","cmd":"cmd_set_param","channel_id":3,"channel":3,)"
         R"("sceneMode":4})"},
    };
    for (auto& [built, expected] : cases) {
        if (const std::size_t zone = expected.find("ZONE"); zone != std::string::npos)
            expected.replace(zone, 4, std::to_string(LocalUtcOffset(GetTimeSec())));
        EXPECT_EQ(built, expected);
    }
}

TEST(CommandTexts, MovementsHaveTheirNumbersAndOtherValuesNoCommand)
{
    // By direction, from 6 to 21.
    const int starts[] = {0, 17, 19, 21, 23, 0, 0, 1, 3, 5, 7, 9, 11, 13, 15, 0};
    for (int direction = 6; direction <= 21; ++direction) {
        for (int action = 0; action <= 3; ++action) {
            const int start = starts[direction - 6];
            const std::string text = Commands::Ptz(Play(), {action, direction});
            const std::string ending = text.empty() ? "" : text.substr(text.rfind(':') + 1);
            const bool known = start != 0 && (action == 1 || action == 2);
            EXPECT_EQ(ending, known ? std::to_string(start + action - 1) + "}" : "") << action << ' ' << direction;
        }
    }
}

TEST(CommandTexts, HostTextsArriveWholeAndCannotAddMembers)
{
    PlayParam play = Play();
    std::memset(play.szDeviceId, '\\', sizeof(play.szDeviceId));
    std::memset(play.szUserName, '"', sizeof(play.szUserName));
    std::memset(play.szPassword, '\n', sizeof(play.szPassword));
    const std::string name = R"(x","factory_reset":true,"y":"%n)" + std::string(2000, '\xB5');

    rapidjson::Document command;
    for (const std::string& text : {Commands::PlayLiveVideo(play), Commands::SetChannelName(play, name)}) {
        ASSERT_TRUE(ParseJson(text, command));
        EXPECT_EQ(JsonString(command, "device_id"), std::string(32, '\\'));
        EXPECT_EQ(JsonString(command, "dev_username"), std::string(128, '"'));
        EXPECT_EQ(JsonString(command, "dev_passwd"), std::string(128, '\n'));
    }
    EXPECT_EQ(JsonString(command, "channel_name"), name);
    EXPECT_FALSE(command.HasMember("factory_reset"));
}

} // namespace

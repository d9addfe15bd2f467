// The way from a command text to the operation that it names.
#include "session/Session.h"

#include "session/Command.h"
#include "signalling/Redact.h"

namespace {

/// From this third number of its SDK version on, a device needs no session for live video.
constexpr int kSessionlessLiveVersion = 3;

std::string ForLog(const Command& cmd)
{
    return WithoutPassword(cmd.Json());
}

} // namespace

int Session::ParseCommand(std::string_view jsonReq)
{
    return GroundMsCall(m_pGround, -1, [&] { return ParseCommandInt(jsonReq); });
}

int Session::ParseCommandInt(std::string_view jsonReq)
{
    Command cmd;
    if (!cmd.Parse(jsonReq)) {
        LOG_DEBUG("parse jsonReq: %s failed!", WithoutPassword(jsonReq).c_str());
        return -1;
    }
    const auto name = cmd.Text("cmd");
    if (!name) {
        LOG_DEBUG("jsonReq have no cmd! %s", ForLog(cmd).c_str());
        return -1;
    }
    // A face library runs to megabytes.
    if (*name != "cmd_upload_face_lib")
        LOG_DEBUG("cmd: %s|%s", name->c_str(), ForLog(cmd).c_str());

    const bool needsNoSession = *name == "cmd_play_live_video" && m_tTransMsg.value9 == DeviceInfoResp::kGateCloud &&
                                m_nDevSdkVer[2] >= kSessionlessLiveVersion;
    return m_bIsBuilt || needsNoSession ? Dispatch(*name, cmd) : BuildSessionFor(cmd);
}

int Session::BuildSessionFor(const Command& cmd)
{
    if (m_bIsBuilding) {
        LOG_DEBUG("session: %s is creating! %s", DeviceId().c_str(), ForLog(cmd).c_str());
        return -1;
    }
    LOG_WARNING("session: %s not ok!", DeviceId().c_str());

    const auto userName = cmd.Text("dev_username");
    if (!userName) {
        LOG_ERROR("jsonReq have no device username!");
        return -1;
    }
    if (!cmd.Has("pwd_encrypt"))
        LOG_DEBUG("jsonReq have no pwd_encrypt!");
    if (!cmd.Has("dev_passwd"))
        LOG_DEBUG("jsonReq have no device password!");

    const auto password = cmd.TextOrEmpty("dev_passwd");
    const auto pwdEncrypt = cmd.UintOrZero("pwd_encrypt");
    if (!password || !pwdEncrypt)
        return REFUSE("jsonReq have malformed credentials!");
    return BuildSession({*userName, *password, *pwdEncrypt});
}

int Session::Dispatch(const std::string& name, const Command& cmd)
{
    static constexpr std::pair<std::string_view, int (Session::*)(const Command&)> kOperations[] = {
        {"cmd_get_stream_info", &Session::GetStreamInfo},
        {"cmd_play_live_video", &Session::PlayLiveVideoStream},
        {"cmd_stop_live_video", &Session::StopLiveVideoStream},
        {"cmd_play_live_audio", &Session::PlayLiveAudioStream},
        {"cmd_stop_live_audio", &Session::StopLiveAudioStream},
        {"cmd_start_voice_talk", &Session::OpenTalk},
        {"cmd_stop_voice_talk", &Session::CloseTalk},
        {"cmd_start_nvr_voice_talk", &Session::NvrOpenTalk},
        {"cmd_stop_nvr_voice_talk", &Session::NvrCloseTalk},
        {"cmd_start_record_search", &Session::RecordFileSearch},
        {"cmd_play_record_stream", &Session::PlayRecordStream},
        {"cmd_continue_record_stream", &Session::ContinueRecordStream},
        {"cmd_skip_record_stream", &Session::SkipRecordStream},
        {"cmd_stop_record_stream", &Session::StopRecordStream},
        {"cmd_pause_record_stream", &Session::PauseRecordStream},
        {"cmd_regain_record_stream", &Session::RegainRecordStream},
        {"cmd_change_frame_rate_times", &Session::VariableRecordFrameRate},
        {"cmd_download_record_file", &Session::DownloadRecordFile},
        {"cmd_stop_download_record_file", &Session::StopDownloadRecord},
        {"cmd_ptz_control", &Session::PTZControl},
        {"cmd_get_param", &Session::GetDeviceParam},
        {"cmd_set_param", &Session::SetDeviceParam},
        {"cmd_dev_update", &Session::NotifyDeviceUpdate},
        {"cmd_upload_face_lib", &Session::UploadFaceLib},
        {"cmd_switch_face_mode", &Session::SwitchFaceMode},
        {"cmd_get_main_menu_bar", &Session::GetDevMainMenuBar},
        {"cmd_get_child_menu_bar", &Session::GetDevSubMenuBar},
        {"cmd_get_child_menu_param", &Session::GetDevSubMenuParam},
        {"cmd_set_child_menu_param", &Session::SetDevSubMenuParam},
        {"cmd_get_third_menu_bar", &Session::GetDevThirdMenuBar},
        {"cmd_get_third_menu_param", &Session::GetDevThirdMenuParam},
        {"cmd_set_third_menu_param", &Session::SetDevThirdMenuParam},
    };

    for (const auto& [text, operation] : kOperations) {
        if (name == text)
            return (this->*operation)(cmd);
    }
    LOG_DEBUG("invalid cmd: %s", name.c_str());
    return -1;
}

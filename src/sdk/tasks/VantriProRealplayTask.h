// One live stream, with its audio, steering and talk. Its thread is the watchdog that opens a silent stream again.
#pragma once

#include "sdk/tasks/VantriProTask.h"

namespace netaccess_p2pquorvasdk {

class VantriProRealplayTask final : public VantriProTask {
public:
    using VantriProTask::VantriProTask;

    /// Call once. A start that is stopped after the device was asked counts as a success. onFailure runs before
    /// anyone learns the result, so that whoever tries again finds the channel free.
    int StartRealplay(const std::function<void()>& onFailure);

    /// The result of StartRealplay, which may still be running on another thread.
    int AwaitStart();

    /// On "ClientCore": whether the device accepted the stream, or sent a frame of it, and has not ended it since.
    bool IsStreamAccepted() const { return m_bAccepted; }

    /// Sends the command once.
    int SwitchAudio(bool on);

    /// As SwitchAudio(true), but insists for as long as the stream has not started.
    int OpenAudioplay();

    int CtrlPTZ(const __tagNewP2pPtzParam& ptz);
    int StartTalk();
    void InputTalkData(std::string_view audio);
    int StopTalk();

    void StopTask() override;
    bool OnMediaFrame(DataParam& frame) override;
    void OnPushMessage(const LocalPushMessage& message) override;
    void OnSessionLost(int code) override;

private:
    void RunOnce() override;
    void RestartRealplay();
    int OpenVideo();
    int OpenAudioAfterVideo();
    void DropTalkRest();

    // "ClientCore"
    bool m_bPlayRequested = false;
    /// The device was asked for the stream and has neither refused nor ended it.
    bool m_bStreamOpen = false;
    bool m_bAccepted = false;
    /// A frame came after the last opening, and no failure after that frame.
    bool m_bShownVideo = false;
    bool m_bWaitFirst = true;

    /// Set before the thread starts, when the start ran on "ClientCore" and could not wait for the audio's turn.
    bool m_bAudioOwed = false;
    std::atomic<std::int64_t> m_nLastFrameTime{0};

    // Under m_mutex
    std::optional<int> m_nStartResult;
    std::string m_strTalkRest;
};

} // namespace netaccess_p2pquorvasdk

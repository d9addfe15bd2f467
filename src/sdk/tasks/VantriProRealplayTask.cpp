#include "sdk/tasks/VantriProRealplayTask.h"

#include "platform/ZpLog.h"
#include "sdk/CommandTexts.h"
#include "signalling/Redact.h"

#include <utility>

namespace netaccess_p2pquorvasdk {

namespace {

/// The time that a device gets to open the video before it is asked for the audio.
constexpr std::chrono::milliseconds kAudioDelay{200};
constexpr std::int64_t kSilenceMs = 15000;

/// Half a second of talk audio.
constexpr std::size_t kTalkPieceBytes = 8000;

} // namespace

int VantriProRealplayTask::StartRealplay(const std::function<void()>& onFailure)
{
    int result = -1;
    // Others may be waiting for the result, whatever happens here.
    RunGuarded([&] {
        m_bAudioOwed = m_sender.Core().IsCoreThread();
        if (OpenVideo() != 0 || (!m_bAudioOwed && OpenAudioAfterVideo() != 0))
            return;
        m_nLastFrameTime = MonotonicMs();
        if (RunUnlessCancelled([this] { return CreateThread() ? 0 : -1; }) == 0 || m_bStop)
            result = 0;
    });
    if (result != 0)
        RunGuarded(onFailure);
    {
        const TaskLock lock(m_mutex);
        m_nStartResult = result;
    }
    m_changed.NotifyAll();
    SDK_TRACE("\n --------------  %s ret:%d -------------- \n  ",
              WithoutPassword(Commands::PlayLiveAudio(m_stParam)).c_str(), result);
    return result;
}

int VantriProRealplayTask::AwaitStart()
{
    TaskLock lock(m_mutex);
    if (m_sender.Core().IsCoreThread())
        return m_nStartResult.value_or(m_bStreamOpen ? 0 : -1);
    m_changed.Wait(lock, [this] { return m_nStartResult.has_value(); });
    return m_nStartResult.value_or(-1);
}

int VantriProRealplayTask::OpenVideo()
{
    return Deliver(kInsist, [this] {
        if (Send(Commands::PlayLiveVideo(m_stParam)) != 0)
            return -1;
        m_bPlayRequested = m_bStreamOpen = true;
        return 0;
    });
}

int VantriProRealplayTask::OpenAudioAfterVideo()
{
    SleepFor(kAudioDelay);
    // The core refuses the audio when the stream is gone, but also when the host has opened the audio meanwhile.
    const int result = RunUnlessCancelled([this] { return SwitchAudio(true) == 0 || m_bStreamOpen ? 0 : -1; });
    return m_bStop ? 0 : result;
}

void VantriProRealplayTask::StopTask()
{
    Cancel();
    if (!m_bPlayRequested)
        return;
    const std::string command = Commands::StopLiveVideo(m_stParam);
    m_sender.SendNow(m_strDeviceId, Commands::StopLiveAudio(m_stParam));
    m_sender.SendNow(m_strDeviceId, command);
    SDK_TRACE("\n --------------  %s -------------- \n ", WithoutPassword(command).c_str());
}

void VantriProRealplayTask::RunOnce()
{
    if (std::exchange(m_bAudioOwed, false))
        OpenAudioAfterVideo();
    if (!m_stParam.pfnStatus || !SleepUntil(m_nLastFrameTime + kSilenceMs + 1)) {
        SetExit();
        return;
    }
    if (MonotonicMs() - m_nLastFrameTime <= kSilenceMs)
        return;
    RestartRealplay();
    m_nLastFrameTime = MonotonicMs();
}

/// The stream is lost once in each round in which the opening before has brought no frame, or this one cannot be sent.
/// An accepted send proves nothing: the device may not answer, refuse later, or accept and send nothing.
void VantriProRealplayTask::RestartRealplay()
{
    bool shownVideo = false;
    RunUnlessCancelled([&] {
        shownVideo = std::exchange(m_bShownVideo, false);
        m_bStreamOpen = m_bAccepted = false;
        Send(Commands::StopLiveVideo(m_stParam));
        return SwitchAudio(false);
    });
    if (!shownVideo)
        ReportStatus(kStatusStreamLost);
    const bool sent = OpenVideo() == 0 && OpenAudioAfterVideo() == 0;
    if (!sent && shownVideo)
        ReportStatus(kStatusStreamLost);
}

int VantriProRealplayTask::SwitchAudio(bool on)
{
    const std::string command = on ? Commands::PlayLiveAudio(m_stParam) : Commands::StopLiveAudio(m_stParam);
    const int result = Send(command);
    if (on)
        SDK_TRACE("\n --------------  %s ret:%d -------------- \n  ", WithoutPassword(command).c_str(), result);
    else
        SDK_TRACE("\n --------------  %s -------------- \n ", WithoutPassword(command).c_str());
    return result;
}

int VantriProRealplayTask::OpenAudioplay()
{
    const std::int64_t began = MonotonicMs();
    const auto attempt = [this] { return SwitchAudio(true) == 0 || !m_bWaitFirst ? 0 : -1; };
    // The first try starts no build: only a stream that still waits for its start is worth insisting on.
    if (RunUnlessCancelled(attempt) == 0)
        return 0;
    // "ClientCore" cannot wait for the next try.
    if (m_sender.Core().IsCoreThread() || !SleepFor(kRetryInterval))
        return -1;
    constexpr Patience kAfterFirstTry{kInsist.limit, true, kInsist.tries - 1};
    return Deliver(kAfterFirstTry, attempt, began);
}

int VantriProRealplayTask::CtrlPTZ(const __tagNewP2pPtzParam& ptz)
{
    const std::string command = Commands::Ptz(m_stParam, ptz);
    if (command.empty())
        return -1;
    SDK_TRACE("---------  P2PCtrlPtz :%s --------", WithoutPassword(command).c_str());
    const int result = Send(command);
    SDK_TRACE("---------  P2PCtrlPtz ret %d --------", result);
    return result;
}

int VantriProRealplayTask::StartTalk()
{
    const std::string command = Commands::StartTalk(m_stParam);
    SDK_TRACE("---------  StartTalk :%s --------", WithoutPassword(command).c_str());
    const int result = Send(command);
    SDK_TRACE("---------  StartTalk ret %d --------", result);
    if (result == 0)
        DropTalkRest();
    return result;
}

void VantriProRealplayTask::InputTalkData(std::string_view audio)
{
    const TaskLock lock(m_mutex);
    while (!audio.empty()) {
        const std::string_view part = audio.substr(0, kTalkPieceBytes - m_strTalkRest.size());
        audio.remove_prefix(part.size());
        m_strTalkRest += part;
        if (m_strTalkRest.size() == kTalkPieceBytes) {
            m_sender.Core().PutMediaFrame(m_strDeviceId.c_str(), Channel(), m_strTalkRest.data(), int{kTalkPieceBytes});
            m_strTalkRest.clear();
        }
    }
}

int VantriProRealplayTask::StopTalk()
{
    const std::string command = Commands::StopTalk(m_stParam);
    SDK_TRACE("---------  StopTalk :%s --------", WithoutPassword(command).c_str());
    const int result = Send(command);
    SDK_TRACE("---------  StopTalk ret %d --------", result);
    DropTalkRest();
    return result;
}

void VantriProRealplayTask::DropTalkRest()
{
    const TaskLock lock(m_mutex);
    m_strTalkRest.clear();
}

bool VantriProRealplayTask::OnMediaFrame(DataParam& frame)
{
    // Whatever a late failure of the channel's earlier stream has said.
    m_bStreamOpen = m_bAccepted = m_bShownVideo = true;
    if (std::exchange(m_bWaitFirst, false))
        OnMediaStarted();
    CallHost(m_stParam.pfnData, &frame, m_stParam.pUser);
    m_nLastFrameTime = MonotonicMs();
    return true;
}

void VantriProRealplayTask::OnPushMessage(const LocalPushMessage& message)
{
    if (message.nKind != LocalPushMessageKind::LivePlayingPercent)
        return;
    if (message.nCode != 0)
        m_bStreamOpen = m_bAccepted = m_bShownVideo = false;
    if (message.SaysStreamAccepted()) {
        m_bAccepted = true;
        m_bWaitFirst = false;
        OnMediaStarted();
    }
}

void VantriProRealplayTask::OnSessionLost(int /*code*/)
{
    m_bStreamOpen = m_bAccepted = m_bShownVideo = false;
}

} // namespace netaccess_p2pquorvasdk

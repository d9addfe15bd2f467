// Starting and stopping live view, playback, download and intercom.

#include "platform/P2pSessionMgr.h"
#include "sdk/VantriProImplement.h"
#include "sdk/tasks/VantriProDownloadTask.h"

namespace netaccess_p2pquorvasdk {

namespace {

template <class Task>
auto StartedAs(const PlayParam& play)
{
    return [&play](const VantriProTask& task) { return task.HasRecord(play) && dynamic_cast<const Task*>(&task); };
}

auto Itself(const VantriProTask& wanted)
{
    return [&wanted](const VantriProTask& task) { return &task == &wanted; };
}

} // namespace

VantriProImplement::TaskMatch VantriProImplement::OnChannel(int channel)
{
    return [channel](const VantriProTask& task) { return task.Channel() == channel; };
}

std::shared_ptr<VantriProTask> VantriProImplement::StreamOn(std::string_view deviceId, int channel) const
{
    return m_mapLiveTask.Find(deviceId, OnChannel(channel));
}

int VantriProImplement::P2PStartVideo(const PlayParam& play)
{
    const auto task = std::make_shared<VantriProRealplayTask>(m_sender, play);
    if (const auto rival = m_mapLiveTask.Add(task, OnChannel(play.nChannel))) {
        const auto live = std::dynamic_pointer_cast<VantriProRealplayTask>(rival);
        return live ? live->AwaitStart() : 0;
    }
    return task->StartRealplay([&] { StopStream(task->DeviceId(), Itself(*task)); });
}

int VantriProImplement::PlaybackRecord(const PlayParam& play, const __tagNewP2pPlayBackParam& range,
                                       const __tagKvRecordParam* list)
{
    VantriProPlaybackTask::Request request = RecordRequest(play, range);
    if (list) {
        if (list->nCount <= 0 || !list->pRecords)
            return -1;
        for (int i = 0; i < list->nCount; ++i) {
            const P2PKvRecord& record = list->pRecords[i];
            request.records.push_back({record.nFileType, record.nStartTime, record.nEndTime});
        }
    }
    return StartRecordStream(std::make_shared<VantriProPlaybackTask>(m_sender, play, std::move(request)));
}

int VantriProImplement::DownloadRecord(const PlayParam& play, const __tagNewP2pPlayBackParam& range)
{
    return StartRecordStream(std::make_shared<VantriProDownloadTask>(m_sender, play, RecordRequest(play, range)));
}

VantriProPlaybackTask::Request VantriProImplement::RecordRequest(const PlayParam& play,
                                                                 const __tagNewP2pPlayBackParam& range)
{
    VantriProPlaybackTask::Request request;
    request.range = {range.nFileType, range.nStartTime, range.nEndTime};
    const std::string deviceId(TextOf(play.szDeviceId));
    const int channel = play.nChannel;
    request.onStopSent = [this, deviceId, channel] { AbandonSearch(deviceId, channel); };
    request.isChannelFree = [this, deviceId, channel](const VantriProTask& self) {
        const auto stream = StreamOn(deviceId, channel);
        return (!stream || stream.get() == &self) && !m_mapSearchRecordTask.Find(deviceId, OnChannel(channel));
    };
    return request;
}

int VantriProImplement::StartRecordStream(const std::shared_ptr<VantriProPlaybackTask>& task)
{
    if (m_mapLiveTask.Add(task, OnChannel(task->Channel())))
        return -1;
    int result = -1;
    RunGuarded([&] { result = task->StartPlayback(); });
    if (result != 0)
        StopStream(task->DeviceId(), Itself(*task));
    return result;
}

int VantriProImplement::P2PStopVideo(const PlayParam& play)
{
    StopStream(TextOf(play.szDeviceId), StartedAs<VantriProRealplayTask>(play));
    return 0;
}

int VantriProImplement::PlaybackStop(const PlayParam& play)
{
    StopStream(TextOf(play.szDeviceId), StartedAs<VantriProPlaybackTask>(play));
    return 0;
}

int VantriProImplement::P2PLogoutUserPlatform(const PlayParam& play)
{
    const std::string deviceId(TextOf(play.szDeviceId));
    StopStream(deviceId, [&](const VantriProTask& task) { return task.HasRecord(play); });
    m_pSdk->RunOnCore([&] {
        // They stay filed, so that their answers are not taken for those of later requests.
        for (const auto& task : m_mapParamTask.OfDevice(deviceId)) {
            if (task->Kind() == LocalPushMessageKind::ChannelParam)
                task->Cancel();
        }
        if (P2pSessionMgr::GetInstance()->GetDelSessDevID() == deviceId && m_sender.DeleteSession(deviceId))
            OnSessionsLost(deviceId, -1);
    });
    return 0;
}

void VantriProImplement::SwitchAudio(const PlayParam& play, bool on)
{
    const auto task = StreamOn(TextOf(play.szDeviceId), play.nChannel);
    if (const auto live = std::dynamic_pointer_cast<VantriProRealplayTask>(task))
        live->SwitchAudio(on);
}

/// The visit to "ClientCore" waits for a callback in progress there, and the join for one on the stream's thread. Both
/// happen even when the stream is gone already: its own callback may have stopped it, and may still be running.
void VantriProImplement::StopStream(std::string_view deviceId, const TaskMatch& match)
{
    std::shared_ptr<VantriProTask> stopped;
    const auto retire = [&] {
        if ((stopped = m_mapLiveTask.Find(deviceId, match)))
            RetireStream(stopped);
    };
    // A start that failed for want of a running core has to give its channel back too.
    if (!m_pSdk->RunOnCore(retire))
        retire();
    const bool inCallback = IsInCallback();
    if (stopped && !inCallback)
        stopped->RetryStop();
    JoinRetired(inCallback ? nullptr : match);
}

/// On "ClientCore".
void VantriProImplement::RetireStream(const std::shared_ptr<VantriProTask>& task)
{
    m_mapRetiredTask.Add(task);
    m_mapLiveTask.Remove(*task);
    task->StopTask();
}

/// Frees the stopped streams whose thread has ended, and waits for those that match, if there is a match.
void VantriProImplement::JoinRetired(const TaskMatch& mustEnd)
{
    for (const auto& task : m_mapRetiredTask.All()) {
        if (!task->IsRunning() || (mustEnd && mustEnd(*task))) {
            task->DestroyThread();
            m_mapRetiredTask.Remove(*task);
        }
    }
}

int VantriProImplement::StartIntercom(const PlayParam& play)
{
    // Filed before the start, so that StopIntercom can end its wait.
    const auto task = std::make_shared<VantriProIntercomTask>(m_sender, play);
    m_mapIntercomTask.Add(task);
    const int result = task->StartIntercom([&] {
        for (const auto& other : m_mapIntercomTask.OfDevice(task->DeviceId())) {
            if (other != task) {
                other->Cancel();
                m_mapIntercomTask.Remove(*other);
            }
        }
    });
    if (result != 0) {
        m_pSdk->RunOnCore([&] { task->Cancel(); });
        m_mapIntercomTask.Remove(*task);
    }
    return result;
}

int VantriProImplement::InputIntercomData(const PlayParam& play, std::string_view audio)
{
    const auto task = m_mapIntercomTask.Find(TextOf(play.szDeviceId));
    return task && task->InputIntercomData(audio) ? 0 : -1;
}

int VantriProImplement::StopIntercom(const PlayParam& play)
{
    int result = -1;
    m_pSdk->RunOnCore([&] {
        const auto tasks = m_mapIntercomTask.OfDevice(TextOf(play.szDeviceId));
        for (const auto& task : tasks) {
            task->Cancel();
            m_mapIntercomTask.Remove(*task);
        }
        if (!tasks.empty())
            result = tasks.front()->StopIntercom();
    });
    return result;
}

} // namespace netaccess_p2pquorvasdk

// Stands between the exported class and the client core: requests become tasks and commands on the way down, and
// frames and messages find their task on the way up.
//
// Requests come on any thread: the host's, a task's (from a callback) or "ClientCore" (likewise). Three rules keep
// them apart:
//  - Whatever must agree with the core's state happens in one step on "ClientCore": the check for a session and the
//    send, the send and the filing of who awaits its answer, the removal of a stream and its stop command.
//  - "ClientCore" waits for nobody, and no lock is held across a visit to it or a call of the host.
//  - Only a host thread outside a callback waits for a task's thread. Others leave that to a later stop or to Uninit.
#pragma once

#include "sdk/CommandSender.h"
#include "sdk/TaskMap.h"
#include "sdk/tasks/VantriProIntercomTask.h"
#include "sdk/tasks/VantriProParamTask.h"
#include "sdk/tasks/VantriProPlaybackTask.h"
#include "sdk/tasks/VantriProRealplayTask.h"
#include "sdk/tasks/VantriProSearchDeviceTask.h"
#include "sdk/tasks/VantriProSearchRecordTask.h"
#include "sdk/tasks/VantriProStatusTask.h"

namespace netaccess_p2pquorvasdk {

class VantriProImplement final : public DvClient::CallbackHandler {
public:
    // Life cycle, on a host thread: VantriProImplement.cpp

    /// Throws when memory runs out.
    VantriProImplement();

    /// Only after StopAllTasks.
    ~VantriProImplement();

    /// Returns 0 when the login has started, with this call or an earlier one.
    int InitP2P();

    /// Stops every task and waits for their callbacks. Until it returns, those may still make requests.
    void StopAllTasks();

    /// Whether the caller is on one of the library's threads, where it can only be inside a host callback.
    bool IsInCallback() const;

    // Streams: StreamRequests.cpp

    int P2PStartVideo(const PlayParam& play);
    int PlaybackRecord(const PlayParam& play, const __tagNewP2pPlayBackParam& range, const __tagKvRecordParam* list);
    int DownloadRecord(const PlayParam& play, const __tagNewP2pPlayBackParam& range);
    int P2PStopVideo(const PlayParam& play);
    int PlaybackStop(const PlayParam& play);
    int P2PLogoutUserPlatform(const PlayParam& play);

    /// For the live stream on the record's channel, whichever record has started it.
    void SwitchAudio(const PlayParam& play, bool on);

    /// The stream of that kind that was started with the record, or null.
    template <class Task>
    std::shared_ptr<Task> FindStream(const PlayParam& play) const
    {
        const auto task = StreamOn(TextOf(play.szDeviceId), play.nChannel);
        return task && task->HasRecord(play) ? std::dynamic_pointer_cast<Task>(task) : nullptr;
    }

    int StartIntercom(const PlayParam& play);
    int InputIntercomData(const PlayParam& play, std::string_view audio);
    int StopIntercom(const PlayParam& play);

    // Questions and settings: DeviceRequests.cpp

    int P2PSearchDevice(P2PDeviceListCallback callback, void* user);
    int GetSessionStatus(const PlayParam& play);
    int P2PSearchRecord(const PlayParam& play, const __tagNewP2pSearchRecordParam& search,
                        P2PRecordListCallback callback, void* user);
    int GetChannelName(const PlayParam& play, P2PChannelInfoCallback callback, void* user);
    int GetDeviceInfo(const PlayParam& play, P2PDeviceInfoCallback callback, void* user);

    /// The operation's name is for the log.
    int SendSetting(const char* operation, const PlayParam& play, const std::string& command);

    // The core's handler: CallbackRouting.cpp

    int LocalPushMediaOpt(const MediaFrameInfo* frame, const char* deviceId, int channel) override;
    void LocalPushMessageOpt(const std::string& message) override;
    int GetLocalHostIP(std::vector<std::string>& addrs) override;

    /// A download is played like any recording, so the core's own download road is never taken.
    int LocalPushDownloadMediaOpt(const MediaFrameInfo*, const char*, int) override { return 0; }
    void LocalPushDownloadMessageOpt(const std::string&) override {}

private:
    using TaskMatch = TaskMap<VantriProTask>::Match;

    struct CoreDeleter {
        void operator()(DvClient::DvClientSdkInterface* sdk) const;
    };

    static TaskMatch OnChannel(int channel);
    std::shared_ptr<VantriProTask> StreamOn(std::string_view deviceId, int channel) const;
    VantriProPlaybackTask::Request RecordRequest(const PlayParam& play, const __tagNewP2pPlayBackParam& range);
    int StartRecordStream(const std::shared_ptr<VantriProPlaybackTask>& task);
    void StopStream(std::string_view deviceId, const TaskMatch& match);
    void RetireStream(const std::shared_ptr<VantriProTask>& task);
    void JoinRetired(const TaskMatch& mustEnd);

    template <class Task>
    int Ask(const PlayParam& play, Patience patience, const std::string& command, TaskMap<Task>& awaiting,
            const std::shared_ptr<Task>& task);

    void Route(const LocalPushMessage& message);
    void RouteToStreams(const LocalPushMessage& message);
    void RouteStatus(const LocalPushMessage& message);
    void RouteSearchResult(const LocalPushMessage& message);
    void RouteParam(const LocalPushMessage& message);
    void AbandonSearch(const std::string& deviceId, int channel);

    /// For one device, or for all.
    void OnSessionsLost(const std::optional<std::string>& deviceId, int code);

    /// Live, playback and download, at most one for each channel, from before the start until the stop.
    TaskMap<VantriProTask> m_mapLiveTask;

    /// Streams that were stopped, until their thread has ended.
    TaskMap<VantriProTask> m_mapRetiredTask;

    /// A device's first task is its intercom; any others are starts that are still on their way.
    TaskMap<VantriProIntercomTask> m_mapIntercomTask;

    // Requests from their sending until their answer. A status of 0 stays for as long as its session.
    TaskMap<VantriProStatusTask> m_mapStatusTask;
    TaskMap<VantriProParamTask> m_mapParamTask;
    TaskMap<VantriProSearchRecordTask> m_mapSearchRecordTask;

    std::mutex m_localIpMutex;
    std::string m_strLocalIp;
    bool m_bLoginStarted = false;

    std::unique_ptr<DvClient::DvClientSdkInterface, CoreDeleter> m_pSdk;
    CommandSender m_sender;
    VantriProSearchDeviceTask m_searchDeviceTask;
};

} // namespace netaccess_p2pquorvasdk

// The requests that open no stream: searches, questions and settings.

#include "platform/ZpLog.h"
#include "sdk/VantriProImplement.h"
#include "signalling/Redact.h"

namespace netaccess_p2pquorvasdk {

namespace {

constexpr std::int64_t kStatusAnswerMs = 15000;

/// Puts the send between the two trace lines of a settings operation.
int Traced(const char* owner, const char* operation, const std::string& command, const std::function<int()>& send)
{
    if (!ZpLogEnabled(kZpLogTrace))
        return send();
    const std::string function = Format("netaccess_p2pquorvasdk::%s::%s", owner, operation);
    Zp_Write_Log(kZpLogTrace, function.c_str(), "---------  %s :%s --------", operation,
                 WithoutPassword(command).c_str());
    const int result = send();
    Zp_Write_Log(kZpLogTrace, function.c_str(), "---------  %s ret:%d --------", operation, result);
    return result;
}

PlayParam ForChannel(PlayParam play, int channel)
{
    play.nChannel = channel;
    return play;
}

} // namespace

/// Sends the command and, in the same step, files the task that awaits its answer.
template <class Task>
int VantriProImplement::Ask(const PlayParam& play, Patience patience, const std::string& command,
                            TaskMap<Task>& awaiting, const std::shared_ptr<Task>& task)
{
    const auto attempt = [&] {
        if (m_sender.SendNow(task->DeviceId(), command) != 0)
            return -1;
        awaiting.Add(task);
        return 0;
    };
    return m_sender.Deliver(play, patience, attempt) == 0 ? 0 : -1;
}

int VantriProImplement::P2PSearchDevice(P2PDeviceListCallback callback, void* user)
{
    return m_searchDeviceTask.StartTask(callback, user);
}

int VantriProImplement::GetSessionStatus(const PlayParam& play)
{
    const std::string deviceId(TextOf(play.szDeviceId));
    std::shared_ptr<VantriProStatusTask> task;
    const int result = m_sender.Deliver(play, kInsist, [&] {
        // A channel whose stream the device has taken up is reachable. The core refuses the question while the
        // device has not yet answered the play request, so the question is asked again until it does.
        const auto live = std::dynamic_pointer_cast<VantriProRealplayTask>(StreamOn(deviceId, play.nChannel));
        if (live && live->IsStreamAccepted())
            return 0;
        task = m_mapStatusTask.Find(deviceId, OnChannel(play.nChannel));
        if (task && task->IsAnswered())
            return 0;
        const bool sent = m_sender.SendNow(deviceId, Commands::GetStreamInfo(play)) == 0;
        if (sent && !task) {
            task = std::make_shared<VantriProStatusTask>(m_sender, play);
            m_mapStatusTask.Add(task);
        }
        return task ? 0 : -1;
    });
    if (result != 0 || !task)
        return result;
    return task->AwaitStatus(MonotonicMs() + (m_pSdk->IsCoreThread() ? 0 : kStatusAnswerMs));
}

int VantriProImplement::P2PSearchRecord(const PlayParam& play, const __tagNewP2pSearchRecordParam& search,
                                        P2PRecordListCallback callback, void* user)
{
    const PlayParam searched = ForChannel(play, search.nChannel);
    const std::string command =
        Commands::SearchRecord(searched, {search.nFileType, search.nStartTime, search.nEndTime});
    SDK_TRACE("---------  StartSearchRecord :%s --------", WithoutPassword(command).c_str());
    const auto task = std::make_shared<VantriProSearchRecordTask>(m_sender, searched, callback, user);
    return Ask(play, kInsist, command, m_mapSearchRecordTask, task);
}

int VantriProImplement::GetChannelName(const PlayParam& play, P2PChannelInfoCallback callback, void* user)
{
    const std::string command = Commands::GetChannelParam(play);
    const auto task = std::make_shared<VantriProParamTask>(m_sender, play, callback, user);
    return Traced("VantriProTask", "GetChannelParam", command,
                  [&] { return Ask(play, kTryOnce, command, m_mapParamTask, task); });
}

int VantriProImplement::GetDeviceInfo(const PlayParam& play, P2PDeviceInfoCallback callback, void* user)
{
    const std::string command = Commands::GetDeviceInfo(play);
    const auto task = std::make_shared<VantriProParamTask>(m_sender, ForChannel(play, 0), callback, user);
    return Traced("VantriProTask", "GetDeviceInfo", command,
                  [&] { return Ask(play, kTryOnce, command, m_mapParamTask, task); });
}

int VantriProImplement::SendSetting(const char* operation, const PlayParam& play, const std::string& command)
{
    const std::string deviceId(TextOf(play.szDeviceId));
    const auto attempt = [&] { return m_sender.SendNow(deviceId, command); };
    return Traced("VantriProImplement", operation, command,
                  [&] { return m_sender.Deliver(play, kTryOnce, attempt) == 0 ? 0 : -1; });
}

} // namespace netaccess_p2pquorvasdk

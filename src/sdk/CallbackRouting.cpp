// Takes the core's frames and messages to their tasks, on "ClientCore".
//
// A task may call the host, and the host may start or stop anything. So each function settles the maps first and calls
// the tasks last, holding a share of each.

#include "platform/ZpLog.h"
#include "sdk/VantriProImplement.h"
#include "signalling/Redact.h"

#include <cinttypes>

namespace netaccess_p2pquorvasdk {

namespace {

using Kind = LocalPushMessageKind;

template <class Task>
std::vector<std::shared_ptr<Task>> Select(const TaskMap<Task>& tasks, const std::optional<std::string>& deviceId)
{
    return deviceId ? tasks.OfDevice(*deviceId) : tasks.All();
}

/// A failure, and a camera's answer about itself, look like empty channel information and could answer either request.
bool ShowsItsKind(const LocalPushMessage& message)
{
    const __tagChannelInfo& channel = message.stChannelInfo;
    return message.nKind == Kind::DeviceInfo || channel.szChannelName[0] != '\0' || channel.nStreamNum > 0;
}

} // namespace

int VantriProImplement::LocalPushMediaOpt(const MediaFrameInfo* frame, const char* deviceId, int channel)
{
    if (channel == kIntercomChannel) {
        DataParam record = IntercomFrame(*frame);
        if (const auto task = m_mapIntercomTask.Find(deviceId))
            task->OnMediaFrame(record);
        return 0;
    }

    const auto task = StreamOn(deviceId, channel);
    if (!task)
        return -1;
    DataParam record = StreamFrame(*frame, channel);
    const bool video = (record.nFlags & kFrameKindMask) != 0;
    // A frame that cannot be stored ends its link: the task then takes the stream up again or reports it lost.
    bool taken = false;
    if (!RunGuarded([&] { taken = task->OnMediaFrame(record); })) {
        task->OnFrameLost();
        return DvClient::kMediaLost;
    }
    if (!taken)
        return DvClient::kMediaBusy;
    if (video) {
        LogPrint("frameType: %d, frameSerailNum: %d, msTimeStamp: %" PRIu64 "\n", static_cast<int>(frame->frameType),
                 static_cast<int>(frame->frameSerailNum), frame->msTimeStamp);
    }
    return -1;
}

void VantriProImplement::LocalPushMessageOpt(const std::string& message)
{
    const auto parsed = ParseLocalPushMessage(message);
    if (!parsed)
        return;
    SDK_TRACE("\n -------------- %s -------------- \n", WithoutPassword(message).c_str());
    Route(*parsed);
}

int VantriProImplement::GetLocalHostIP(std::vector<std::string>& addrs)
{
    const std::lock_guard<std::mutex> lock(m_localIpMutex);
    SDK_TRACE("-------------- Local IP :%s --------------", m_strLocalIp.c_str());
    if (m_strLocalIp.empty())
        return -1;
    addrs.push_back(m_strLocalIp);
    return 0;
}

void VantriProImplement::Route(const LocalPushMessage& message)
{
    switch (message.nKind) {
    case Kind::Login:
        m_sender.OnLogin(message.nCode);
        if (message.nCode != 0)
            OnSessionsLost(std::nullopt, -1);
        break;
    case Kind::SessionStatus:
        m_sender.OnSessionStatus(message.strDeviceId, message.nCode);
        if (message.nCode != 0)
            OnSessionsLost(message.strDeviceId, message.nCode);
        break;
    case Kind::LivePlayingPercent:
    case Kind::RecordPlayingPercent:
    case Kind::FileEnd:
    case Kind::PauseRecord:
    case Kind::ResumeRecord:
        RouteToStreams(message);
        break;
    case Kind::StreamInfo:
        RouteStatus(message);
        break;
    case Kind::RecordSearch:
        RouteSearchResult(message);
        break;
    case Kind::ChannelParam:
    case Kind::DeviceInfo:
        RouteParam(message);
        break;
    case Kind::IntercomStatus:
        if (const auto task = m_mapIntercomTask.Find(message.strDeviceId))
            task->OnPushMessage(message);
        break;
    case Kind::Devices:
    case Kind::Other:
        break;
    }
}

void VantriProImplement::RouteToStreams(const LocalPushMessage& message)
{
    for (const auto& task : m_mapLiveTask.OfDevice(message.strDeviceId)) {
        if (!message.nChannel || message.nChannel == task->Channel())
            task->OnPushMessage(message);
    }
}

void VantriProImplement::RouteStatus(const LocalPushMessage& message)
{
    const auto task = m_mapStatusTask.Find(message.strDeviceId, OnChannel(message.nChannel.value_or(0)));
    if (!task)
        return;
    if (message.nCode != 0)
        m_mapStatusTask.Remove(*task);
    task->OnPushMessage(message);
}

void VantriProImplement::RouteSearchResult(const LocalPushMessage& message)
{
    const auto task = m_mapSearchRecordTask.Find(message.strDeviceId, OnChannel(message.nChannel.value_or(0)));
    if (task && m_mapSearchRecordTask.Remove(*task))
        task->OnPushMessage(message);
}

void VantriProImplement::AbandonSearch(const std::string& deviceId, int channel)
{
    const auto task = m_mapSearchRecordTask.Find(deviceId, OnChannel(channel));
    if (task && m_mapSearchRecordTask.Remove(*task))
        task->OnNoAnswer();
}

/// Each request gets one answer, so each answer ends one request of its channel: the oldest that it fits.
void VantriProImplement::RouteParam(const LocalPushMessage& message)
{
    const int channel = message.nChannel.value_or(0);
    auto task = m_mapParamTask.Find(message.strDeviceId, [&](const VantriProParamTask& asked) {
        return asked.Channel() == channel && asked.Kind() == message.nKind && ShowsItsKind(message);
    });
    if (!task)
        task = m_mapParamTask.Find(message.strDeviceId, OnChannel(channel));
    if (task && m_mapParamTask.Remove(*task))
        task->OnPushMessage(message);
}

void VantriProImplement::OnSessionsLost(const std::optional<std::string>& deviceId, int code)
{
    std::vector<std::shared_ptr<VantriProTask>> affected = Select(m_mapLiveTask, deviceId);
    const auto takeFrom = [&](auto& awaiting) {
        for (const auto& task : Select(awaiting, deviceId)) {
            awaiting.Remove(*task);
            affected.push_back(task);
        }
    };
    takeFrom(m_mapStatusTask);
    takeFrom(m_mapParamTask);
    takeFrom(m_mapSearchRecordTask);
    // They stay filed, as after any other end, so that a stop still finds them.
    for (const auto& task : Select(m_mapIntercomTask, deviceId))
        affected.push_back(task);
    for (const auto& task : affected)
        task->OnSessionLost(code);
}

} // namespace netaccess_p2pquorvasdk

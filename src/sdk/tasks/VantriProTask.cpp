#include "sdk/tasks/VantriProTask.h"

namespace netaccess_p2pquorvasdk {

VantriProTask::VantriProTask(CommandSender& sender, const PlayParam& play)
    : m_sender(sender), m_stParam(play), m_strDeviceId(TextOf(play.szDeviceId))
{
}

void VantriProTask::Cancel()
{
    {
        const TaskLock lock(m_mutex);
        m_bStop = true;
    }
    m_changed.NotifyAll();
    m_sender.Wake();
}

int VantriProTask::Send(const std::string& command)
{
    return RunUnlessCancelled([&] { return m_sender.SendNow(m_strDeviceId, command); });
}

int VantriProTask::Deliver(Patience patience, const CommandSender::Attempt& attempt, std::int64_t startedMs)
{
    return m_sender.Deliver(m_stParam, patience, attempt, &m_bStop, startedMs) == 0 ? 0 : -1;
}

int VantriProTask::RunUnlessCancelled(const std::function<int()>& work)
{
    int result = -1;
    m_sender.Core().RunOnCore([&] {
        if (!m_bStop)
            result = work();
    });
    return result;
}

bool VantriProTask::SleepUntil(std::int64_t deadlineMs)
{
    TaskLock lock(m_mutex);
    return !m_changed.WaitUntil(lock, deadlineMs, [this] { return m_bStop.load(); });
}

void VantriProTask::OnMediaStarted() const
{
    ReportStatus(kStatusConnected);
    ReportStatus(kStatusPlaying);
}

} // namespace netaccess_p2pquorvasdk

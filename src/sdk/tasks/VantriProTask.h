// The base of everything that serves a host request for longer than one call.
//
// The operations whose names begin with "On", and StopTask, run on "ClientCore"; the others on any thread. A task holds
// no lock while it sends a command or calls the host, so the host may call anything from its callbacks.
#pragma once

#include "platform/Guarded.h"
#include "platform/ThreadLib.h"
#include "sdk/CommandSender.h"
#include "sdk/LocalPushMessage.h"

namespace netaccess_p2pquorvasdk {

class VantriProTask : public ThreadLib::Thread {
public:
    VantriProTask(CommandSender& sender, const PlayParam& play);

    const std::string& DeviceId() const { return m_strDeviceId; }
    int Channel() const { return m_stParam.nChannel; }
    bool HasRecord(const PlayParam& play) const { return IsSameRecord(m_stParam, play); }

    /// From now on the task starts no callback and sends no command, and its waits end.
    void Cancel();

    /// Cancels the task and tells the device to end what the task has started.
    virtual void StopTask() { Cancel(); }

    /// After StopTask, on a host thread outside its callbacks, where a wait is allowed: tries again what the stop
    /// could not do at once.
    virtual void RetryStop() {}

    /// False when there is no room for the frame yet.
    virtual bool OnMediaFrame(DataParam& /*frame*/) { return true; }
    /// A frame of the task's stream could not be stored, and its link is ending as a broken one.
    virtual void OnFrameLost() {}
    virtual void OnPushMessage(const LocalPushMessage& /*message*/) {}

    /// The device's session is gone, and with it every stream and unanswered request. The code is -1 when the device
    /// gave none.
    virtual void OnSessionLost(int /*code*/) {}

protected:
    /// CommandSender's SendNow and Deliver for the task's device. Both give 0 or -1, and -1 once the task is cancelled.
    int Send(const std::string& command);
    int Deliver(Patience patience, const CommandSender::Attempt& attempt, std::int64_t startedMs = MonotonicMs());

    /// Runs the work on "ClientCore", unless the task is cancelled by then. No stop can come in between.
    int RunUnlessCancelled(const std::function<int()>& work);

    /// Both return false when the task is cancelled.
    bool SleepUntil(std::int64_t deadlineMs);
    bool SleepFor(std::chrono::milliseconds duration) { return SleepUntil(MonotonicMs() + duration.count()); }

    template <class Record>
    void CallHost(int (*callback)(Record*, void*), std::common_type_t<Record*> record, void* user) const
    {
        if (callback && !m_bStop)
            RunGuarded([&] { callback(record, user); });
    }

    void ReportStatus(int code) const { CallHost(m_stParam.pfnStatus, &code, m_stParam.pUser); }
    void OnMediaStarted() const;

    CommandSender& m_sender;
    const PlayParam m_stParam;
    const std::string m_strDeviceId;
    std::atomic<bool> m_bStop{false};

    // For the state of the subclass and for waiting on it. Cancel notifies too.
    ThreadLib::ThreadMutex m_mutex;
    Condition m_changed;
};

using TaskLock = std::unique_lock<ThreadLib::ThreadMutex>;

} // namespace netaccess_p2pquorvasdk

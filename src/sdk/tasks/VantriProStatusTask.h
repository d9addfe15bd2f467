// A stream-information query that was sent, and later its result. All who ask about the channel meanwhile share it.
#pragma once

#include "sdk/tasks/VantriProTask.h"

namespace netaccess_p2pquorvasdk {

class VantriProStatusTask final : public VantriProTask {
public:
    using VantriProTask::VantriProTask;

    /// The code of the answer, or -1 when there is none by the deadline.
    int AwaitStatus(std::int64_t deadlineMs)
    {
        TaskLock lock(m_mutex);
        m_changed.WaitUntil(lock, deadlineMs, [this] { return m_bStop || m_nStatus; });
        return m_nStatus.value_or(-1);
    }

    /// On "ClientCore".
    bool IsAnswered() const { return m_nStatus.has_value(); }

    void OnPushMessage(const LocalPushMessage& message) override { Settle(message.nCode); }
    void OnSessionLost(int code) override { Settle(code); }

private:
    void Settle(int code)
    {
        const TaskLock lock(m_mutex);
        m_nStatus = m_nStatus.value_or(code);
        m_changed.NotifyAll();
    }

    std::optional<int> m_nStatus; ///< Written on "ClientCore", under m_mutex.
};

} // namespace netaccess_p2pquorvasdk

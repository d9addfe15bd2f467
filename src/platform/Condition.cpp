#include "platform/Condition.h"

void Condition::NotifyAll()
{
    const std::lock_guard<std::mutex> gate(m_gate);
    m_changed.notify_all();
}

void Condition::Block(std::unique_lock<std::mutex>& gate, std::int64_t deadlineMs)
{
    if (deadlineMs == kNoDeadline)
        m_changed.wait(gate);
    else
        m_changed.wait_for(gate, std::chrono::milliseconds(deadlineMs - MonotonicMs()));
}

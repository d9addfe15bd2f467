// Tasks by device, each device's in the order in which they were added. Any thread.
//
// The lock is held only inside these operations: never while a task works, and so never while the host is called.
// Whoever uses a task holds a share of it, and the task may leave the map meanwhile.
#pragma once

#include "platform/ThreadLib.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace netaccess_p2pquorvasdk {

template <class Task>
class TaskMap {
public:
    using Ptr = std::shared_ptr<Task>;

    /// Runs under the lock, so it only looks at the task.
    using Match = std::function<bool(const Task&)>;

    static bool Any(const Task&) { return true; }

    /// Adds the task unless one of its device is a rival. Returns that rival, or null.
    Ptr Add(Ptr task, const Match& isRival = nullptr)
    {
        const std::lock_guard<ThreadLib::ThreadMutex> lock(m_mutex);
        Ptr rival = isRival ? First(task->DeviceId(), isRival) : nullptr;
        if (!rival)
            m_tasks.emplace(task->DeviceId(), task);
        return rival;
    }

    /// False when the task was not there.
    bool Remove(const Task& task)
    {
        Ptr removed;
        const std::lock_guard<ThreadLib::ThreadMutex> lock(m_mutex);
        for (auto [entry, end] = m_tasks.equal_range(task.DeviceId()); entry != end; ++entry) {
            if (entry->second.get() == &task) {
                removed = std::move(entry->second);
                m_tasks.erase(entry);
                break;
            }
        }
        return removed != nullptr;
    }

    /// The device's first task that matches, or null.
    Ptr Find(std::string_view deviceId, const Match& match = Any) const
    {
        const std::lock_guard<ThreadLib::ThreadMutex> lock(m_mutex);
        return First(deviceId, match);
    }

    std::vector<Ptr> OfDevice(std::string_view deviceId) const
    {
        const std::lock_guard<ThreadLib::ThreadMutex> lock(m_mutex);
        const auto [begin, end] = m_tasks.equal_range(deviceId);
        return Between(begin, end);
    }

    std::vector<Ptr> All() const
    {
        const std::lock_guard<ThreadLib::ThreadMutex> lock(m_mutex);
        return Between(m_tasks.begin(), m_tasks.end());
    }

private:
    using Tasks = std::multimap<std::string, Ptr, std::less<>>;

    Ptr First(std::string_view deviceId, const Match& match) const
    {
        for (auto [entry, end] = m_tasks.equal_range(deviceId); entry != end; ++entry) {
            if (match(*entry->second))
                return entry->second;
        }
        return nullptr;
    }

    static std::vector<Ptr> Between(typename Tasks::const_iterator entry, typename Tasks::const_iterator end)
    {
        std::vector<Ptr> tasks;
        for (; entry != end; ++entry)
            tasks.push_back(entry->second);
        return tasks;
    }

    mutable ThreadLib::ThreadMutex m_mutex;
    Tasks m_tasks;
};

} // namespace netaccess_p2pquorvasdk

// Collects what callbacks report on other threads, for a test to wait on.
#pragma once

#include "support/Time.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

template <class T>
class Inbox {
public:
    void Push(T item)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(item));
    }

    /// Waits for the oldest item that matches and removes it. Others stay.
    template <class Match>
    std::optional<T> TakeIf(Match match, std::chrono::milliseconds patience = kPatience)
    {
        std::optional<T> taken;
        const auto take = [&] {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = std::find_if(m_items.begin(), m_items.end(), match);
            if (found == m_items.end())
                return false;
            taken = std::move(*found);
            m_items.erase(found);
            return true;
        };
        return WaitFor(take, patience) ? taken : std::nullopt;
    }

    /// Waits for the oldest item and removes it.
    std::optional<T> Take(std::chrono::milliseconds patience = kPatience)
    {
        return TakeIf([](const T&) { return true; }, patience);
    }

    /// What has arrived and was not taken.
    std::vector<T> Items() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return {m_items.begin(), m_items.end()};
    }

    std::size_t Size() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<T> m_items;
};

#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

std::atomic<std::int64_t> g_advancedUs{0};

std::mutex g_listenerMutex;
ClockJumpListener* g_pFirstListener = nullptr;

template <class Clock>
std::int64_t MicrosecondsOf()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

} // namespace

std::int64_t MonotonicUs()
{
    return MicrosecondsOf<std::chrono::steady_clock>() + g_advancedUs.load();
}

std::int64_t MonotonicMs()
{
    return MonotonicUs() / 1000;
}

void AdvanceMonotonicClock(std::int64_t microseconds)
{
    const std::lock_guard<std::mutex> lock(g_listenerMutex);
    g_advancedUs += microseconds;
    for (ClockJumpListener* listener = g_pFirstListener; listener; listener = listener->m_pNext)
        listener->m_onJump();
}

ClockJumpListener::ClockJumpListener(std::function<void()> onJump) : m_onJump(std::move(onJump))
{
    const std::lock_guard<std::mutex> lock(g_listenerMutex);
    m_pNext = g_pFirstListener;
    if (m_pNext)
        m_pNext->m_pPrev = this;
    g_pFirstListener = this;
}

ClockJumpListener::~ClockJumpListener()
{
    const std::lock_guard<std::mutex> lock(g_listenerMutex);
    (m_pPrev ? m_pPrev->m_pNext : g_pFirstListener) = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = m_pPrev;
}

int MsGetTimeOfDay(MsTimeVal* now)
{
    if (!now)
        return -1;
    const std::int64_t us = GetTimeUs();
    *now = {us / 1000000, static_cast<std::int32_t>(us % 1000000)};
    return 0;
}

std::int64_t GetTimeSec()
{
    return GetTimeUs() / 1000000;
}

std::int64_t GetTimeMs()
{
    return GetTimeUs() / 1000;
}

std::int64_t GetTimeUs()
{
    return MicrosecondsOf<std::chrono::system_clock>();
}

std::int64_t GetTimeNs()
{
    return GetTimeUs() * 1000;
}

std::int64_t TimeValDiffUs(const MsTimeVal& a, const MsTimeVal& b)
{
    return (a.seconds - b.seconds) * 1000000 + (a.microseconds - b.microseconds);
}

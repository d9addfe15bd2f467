/*
 * Wraps libevent events so that a closure runs in place of a raw callback. A timer keeps its own
 * deadline on MonotonicUs and gives libevent only relative waits: Arm sets the wait, and Fire
 * compares clock and deadline, then arms again or runs the closure. TimerSet recomputes those
 * waits from the stored deadlines when asked.
 */
#include "runtime/LoopEvents.h"

#include "platform/Clock.h"
#include "platform/Guarded.h"
#include "runtime/TimerSet.h"

#include <event2/event.h>

#include <algorithm>
#include <new>
#include <vector>

LoopEvent::LoopEvent(GroundMs* ground, MsSocket sock, short what, Trampoline trampoline, std::function<void()> callback)
    : m_callback(std::make_shared<std::function<void()>>(std::move(callback)))
{
    m_pEvent = event_new(GroundMsGetBase(ground), sock, what, trampoline, this);
    if (!m_pEvent)
        throw std::bad_alloc();
}

LoopEvent::~LoopEvent()
{
    event_free(m_pEvent);
}

void LoopEvent::RunCallback()
{
    // The copy keeps the closure alive while it destroys this object.
    const auto callback = m_callback;
    RunGuarded(*callback);
}

Timer::Timer(GroundMs* ground, std::function<void()> callback)
    : LoopEvent(ground, -1, 0, &Timer::Fire, std::move(callback)), m_pGround(ground)
{
    GroundMsTimers(m_pGround).Add(this);
}

Timer::~Timer()
{
    GroundMsTimers(m_pGround).Remove(this);
}

void Timer::Start(Duration delay)
{
    m_nIntervalUs = 0;
    Arm(MonotonicUs() + delay.count());
}

void Timer::StartPeriodic(Duration interval)
{
    // At least 1, because an interval of 0 marks a one-shot timer.
    m_nIntervalUs = std::max<std::int64_t>(interval.count(), 1);
    Arm(MonotonicUs() + m_nIntervalUs);
}

void Timer::Trigger()
{
    m_nIntervalUs = 0;
    // A deadline of 0 lets Fire pass its check at once.
    m_nDueUs = 0;
    m_bRunning = true;
    event_active(m_pEvent, EV_TIMEOUT, 0);
}

void Timer::Stop()
{
    if (std::exchange(m_bRunning, false))
        event_del(m_pEvent);
}

void Timer::Arm(std::int64_t dueUs)
{
    // A far deadline is approached a day at a time, which fits the system's time record everywhere.
    constexpr std::int64_t kLongestWaitUs = std::int64_t{24} * 3600 * 1000000;
    const std::int64_t waitUs = std::clamp<std::int64_t>(dueUs - MonotonicUs(), 0, kLongestWaitUs);
    const timeval wait{static_cast<std::int32_t>(waitUs / 1000000), static_cast<std::int32_t>(waitUs % 1000000)};
    m_nDueUs = dueUs;
    m_bRunning = true;
    event_add(m_pEvent, &wait);
}

void Timer::Fire(MsSocket, short, void* self)
{
    // The stored pointer is a LoopEvent, so the cast back from void has to go through that type
    // first.
    auto& timer = static_cast<Timer&>(*static_cast<LoopEvent*>(self));
    const std::int64_t now = MonotonicUs();
    if (now < timer.m_nDueUs)
        return timer.Arm(timer.m_nDueUs);

    // With an interval of 100, a deadline of 1000 and a clock at 1030, the next tick is due at
    // 1100; at 1250 that has passed, so 1350 is taken. Arming comes before the callback, which may
    // stop or destroy the timer.
    const std::int64_t next = timer.m_nDueUs + timer.m_nIntervalUs;
    if (timer.m_nIntervalUs == 0)
        timer.m_bRunning = false;
    else
        timer.Arm(next > now ? next : now + timer.m_nIntervalUs);
    timer.RunCallback();
}

void TimerSet::Reschedule()
{
    const std::int64_t now = MonotonicUs();
    std::vector<Timer*> overdue;
    for (Timer* timer : m_timers) {
        if (timer->m_bRunning && timer->m_nDueUs <= now)
            overdue.push_back(timer);
        else if (timer->m_bRunning)
            timer->Arm(timer->m_nDueUs);
    }
    // Activated in order of deadline. event_active only queues them, so no callback can destroy a
    // timer while this loop runs.
    std::sort(overdue.begin(), overdue.end(), [](Timer* a, Timer* b) { return a->m_nDueUs < b->m_nDueUs; });
    for (Timer* timer : overdue)
        event_active(timer->m_pEvent, EV_TIMEOUT, 0);
}

ReadEvent::ReadEvent(GroundMs* ground, MsSocket sock, std::function<void()> callback)
    : LoopEvent(ground, sock, EV_READ | EV_PERSIST, &ReadEvent::Fire, std::move(callback))
{
    if (event_add(m_pEvent, nullptr) != 0)
        RUNTIME_LOG("socket %d cannot be watched", static_cast<int>(sock));
}

void ReadEvent::Fire(MsSocket, short, void* self)
{
    static_cast<ReadEvent&>(*static_cast<LoopEvent*>(self)).RunCallback();
}

// Timers and socket events of a Ground. They are made, used and destroyed on its thread, before the Ground goes.
// A callback may restart, replace or destroy its own event, and no exception of it reaches libevent.
#pragma once

#include "platform/Socket.h"
#include "runtime/GroundMs.h"

#include <chrono>

struct event;

/// Owns one libevent event and its callback.
class LoopEvent {
public:
    LoopEvent(const LoopEvent&) = delete;
    LoopEvent& operator=(const LoopEvent&) = delete;

protected:
    using Trampoline = void (*)(MsSocket, short, void*);

    LoopEvent(GroundMs* ground, MsSocket sock, short what, Trampoline trampoline, std::function<void()> callback);
    ~LoopEvent();

    /// Runs the callback; the object may be gone afterwards.
    void RunCallback();

    event* m_pEvent;

private:
    std::shared_ptr<std::function<void()>> m_callback;
};

/// A one-shot or repeating timer on MonotonicUs. Starting a running timer moves it.
class Timer : private LoopEvent {
public:
    using Duration = std::chrono::microseconds;

    Timer(GroundMs* ground, std::function<void()> callback);
    ~Timer();

    /// Fires once. With no delay it fires on the next loop pass, after the sockets have had their turn.
    void Start(Duration delay);
    /// Fires every interval, first after one interval. Missed ticks are not made up for.
    void StartPeriodic(Duration interval);
    /// Fires once, right after the callbacks that are due now, before the loop looks at its sockets again.
    void Trigger();
    void Stop();
    bool IsRunning() const { return m_bRunning; }

private:
    friend class TimerSet;

    static void Fire(MsSocket, short, void* self);
    void Arm(std::int64_t dueUs);

    GroundMs* m_pGround;
    std::int64_t m_nDueUs = 0;
    std::int64_t m_nIntervalUs = 0;
    bool m_bRunning = false;
};

/// Calls back whenever the socket has something to read, from construction to destruction. The socket is not owned.
class ReadEvent : private LoopEvent {
public:
    ReadEvent(GroundMs* ground, MsSocket sock, std::function<void()> callback);

private:
    static void Fire(MsSocket, short, void* self);
};

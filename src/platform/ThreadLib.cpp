#include "platform/ThreadLib.h"

#include "platform/Guarded.h"

namespace ThreadLib {

namespace {

thread_local bool t_bIsTaskThread = false;

} // namespace

Thread::~Thread()
{
    DestroyThread();
}

bool Thread::CreateThread()
{
    const std::lock_guard<ThreadMutex> lock(m_handleMutex);
    if (m_thread.Joinable())
        return false;
    m_bExit = false;
    m_bRunning = true;
    bool started = false;
    if (RunGuarded([&] { started = m_thread.Start([this] { RunProc(); }); }) && started)
        return true;
    m_bRunning = false;
    return false;
}

void Thread::DestroyThread()
{
    const std::lock_guard<ThreadMutex> lock(m_handleMutex);
    m_bExit = true;
    m_thread.Join();
}

bool Thread::IsTaskThread()
{
    return t_bIsTaskThread;
}

void Thread::RunProc()
{
    t_bIsTaskThread = true;
    RunGuarded([this] {
        while (!m_bExit)
            RunOnce();
    });
    m_bRunning = false;
}

} // namespace ThreadLib

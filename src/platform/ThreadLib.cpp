#include "platform/ThreadLib.h"

#include "platform/Guarded.h"
#include "platform/Process.h"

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
    if (m_thread.joinable())
        return false;
    m_bExit = false;
    m_bRunning = true;
    if (RunGuarded([this] { m_thread = std::thread(&Thread::RunProc, this); }))
        return true;
    m_bRunning = false;
    return false;
}

void Thread::DestroyThread()
{
    const std::lock_guard<ThreadMutex> lock(m_handleMutex);
    m_bExit = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool Thread::IsTaskThread()
{
    return t_bIsTaskThread;
}

void Thread::RunProc()
{
    PrepareLibraryThread();
    t_bIsTaskThread = true;
    RunGuarded([this] {
        while (!m_bExit)
            RunOnce();
    });
    m_bRunning = false;
}

} // namespace ThreadLib

// The threads and locks of the SDK layer's tasks. Any thread.
#pragma once

#include "platform/LibraryThread.h"

#include <atomic>
#include <mutex>

namespace ThreadLib {

using ThreadMutex = std::mutex;

/// An object with a thread of its own, which calls RunOnce again and again. The thread has the library's stack size
/// (kLibraryThreadStackBytes), which is all that RunOnce and the host callbacks it makes may use.
///
/// The owner calls DestroyThread before it destroys the object, since RunOnce belongs to the derived class.
class Thread {
public:
    Thread() = default;
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Starts the thread and returns at once. Fails when the system has no thread to give, and when an earlier one has
    /// not been through DestroyThread.
    bool CreateThread();

    /// Lets a RunOnce in progress finish and waits for the thread's end; a RunOnce that waits must be woken first.
    /// Several threads may call it at once, but not the object's own.
    void DestroyThread();

    /// False once DestroyThread has no more RunOnce to wait for.
    bool IsRunning() const { return m_bRunning; }

    /// Whether the caller runs on the thread of any object of this class.
    static bool IsTaskThread();

protected:
    /// One round of the work. An exception ends the thread.
    virtual void RunOnce() {}

    /// From inside RunOnce: ends the thread when this round is over.
    void SetExit() { m_bExit = true; }

private:
    void RunProc();

    ThreadMutex m_handleMutex;
    LibraryThread m_thread;
    std::atomic<bool> m_bExit{false};
    std::atomic<bool> m_bRunning{false};
};

} // namespace ThreadLib

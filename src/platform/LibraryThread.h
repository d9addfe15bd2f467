// The threads that the library starts for itself: the event loops and the tasks' threads. Each has a stack of the
// size below, on every system, whatever the host's own threads get. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

/// The stack of every thread that the library starts. Some systems commit a thread's stack whole (Wine does, for a
/// 32-bit host), and the library has a thread for each live stream, so a stack costs as much as it can hold: at the
/// 2 MiB that MinGW programs give their threads, 256 streams would take 512 MiB of a 2 GiB address space for stacks
/// alone. (Wine sets aside no less than 1 MiB, whatever is asked.) Over the whole test suite the deepest use measured
/// on any library thread is under 23 KiB (an event loop; a task's thread stays under 18 KiB), and sanitizers' larger
/// frames stay well within it. The rest is for the host's callbacks, which run on these threads: they get at least 128
/// KiB, and the tests hold the library to that.
constexpr std::size_t kLibraryThreadStackBytes = std::size_t{256} << 10;

/// ThreadSanitizer keeps its state for each thread (some 770 KiB) in thread-local storage, which the C library takes
/// from the thread's stack, and shrinks a smaller stack's room to 128 KiB. Asked for on top, it leaves a thread as
/// much room as it has without.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define P2PQUORVA_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(P2PQUORVA_THREAD_SANITIZER)
constexpr std::size_t kSanitizerStackBytes = std::size_t{1} << 20;
#else
constexpr std::size_t kSanitizerStackBytes = 0;
#endif

class LibraryThread {
public:
    LibraryThread() = default;
    /// A thread still running is left to end by itself.
    ~LibraryThread();
    LibraryThread(const LibraryThread&) = delete;
    LibraryThread& operator=(const LibraryThread&) = delete;

    /// Runs the procedure on a new thread, after PrepareLibraryThread. An exception that leaves it is logged and ends
    /// the thread. False, with nothing started, when the system has no thread to give or one is held already.
    bool Start(std::function<void()> procedure);

    /// Waits for the thread to end. Not from the thread itself.
    void Join();

    bool Joinable() const { return m_bHeld; }

private:
    std::uintptr_t m_handle = 0;
    bool m_bHeld = false;
};

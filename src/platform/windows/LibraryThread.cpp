#include "platform/LibraryThread.h"

#include "platform/Guarded.h"
#include "platform/Process.h"

#include <windows.h>

#include <process.h>

#include <memory>
#include <utility>

namespace {

unsigned __stdcall RunProcedure(void* procedure)
{
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(procedure));
    PrepareLibraryThread();
    RunGuarded(*owned);
    return 0;
}

HANDLE Native(std::uintptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle); // NOLINT(performance-no-int-to-ptr): it came from a handle
}

} // namespace

LibraryThread::~LibraryThread()
{
    if (m_bHeld)
        CloseHandle(Native(m_handle));
}

bool LibraryThread::Start(std::function<void()> procedure)
{
    if (m_bHeld)
        return false;
    auto owned = std::make_unique<std::function<void()>>(std::move(procedure));
    // Without the flag the size would be what the stack commits at first, and the reservation stays the one in the
    // host's executable.
    const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(kLibraryThreadStackBytes), RunProcedure,
                                                 owned.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0)
        return false;
    static_cast<void>(owned.release()); // The thread has it now.
    m_handle = handle;
    m_bHeld = true;
    return true;
}

void LibraryThread::Join()
{
    if (!std::exchange(m_bHeld, false))
        return;
    WaitForSingleObject(Native(m_handle), INFINITE);
    CloseHandle(Native(m_handle));
}

#include "platform/LibraryThread.h"

#include "platform/Guarded.h"
#include "platform/Process.h"

#include <pthread.h>

#include <memory>
#include <utility>

namespace {

void* RunProcedure(void* procedure)
{
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(procedure));
    PrepareLibraryThread();
    RunGuarded(*owned);
    return nullptr;
}

} // namespace

LibraryThread::~LibraryThread()
{
    if (m_bHeld)
        pthread_detach(static_cast<pthread_t>(m_handle));
}

bool LibraryThread::Start(std::function<void()> procedure)
{
    if (m_bHeld)
        return false;
    auto owned = std::make_unique<std::function<void()>>(std::move(procedure));
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread{};
    const bool started = pthread_attr_setstacksize(&attributes, kLibraryThreadStackBytes + kSanitizerStackBytes) == 0 &&
                         pthread_create(&thread, &attributes, RunProcedure, owned.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return false;
    static_cast<void>(owned.release()); // The thread has it now.
    m_handle = static_cast<std::uintptr_t>(thread);
    m_bHeld = true;
    return true;
}

void LibraryThread::Join()
{
    if (!std::exchange(m_bHeld, false))
        return;
    pthread_join(static_cast<pthread_t>(m_handle), nullptr);
}

#include "support/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_bytes{0};
std::atomic<std::thread::id> g_thread{};
std::atomic<int> g_countdown{0};
std::atomic<bool> g_failed{false};

bool FailsNow(std::size_t bytes)
{
    if (bytes != g_bytes.load(std::memory_order_relaxed) || std::this_thread::get_id() != g_thread.load())
        return false;
    if (g_countdown.fetch_sub(1) != 1)
        return false;
    g_bytes = 0;
    g_failed = true;
    return true;
}

void* Allocate(std::size_t bytes)
{
    if (bytes != 0 && FailsNow(bytes))
        throw std::bad_alloc();
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void FailAllocation(std::thread::id thread, std::size_t bytes, int nth)
{
    g_bytes = 0;
    g_failed = false;
    g_thread = thread;
    g_countdown = nth;
    g_bytes = bytes;
}

bool HasAllocationFailed()
{
    return g_failed;
}

void* operator new(std::size_t bytes)
{
    return Allocate(bytes);
}

void* operator new[](std::size_t bytes)
{
    return Allocate(bytes);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

#include "platform/Random.h"

#include <event2/util.h>

#include <mutex>

namespace {

// libevent runs without its own locks here.
std::mutex g_generatorMutex;

} // namespace

void RandomBytes(void* buffer, std::size_t length)
{
    const std::lock_guard<std::mutex> lock(g_generatorMutex);
    evutil_secure_rng_get_bytes(buffer, length);
}

std::uint32_t RandomU32()
{
    std::uint32_t value = 0;
    RandomBytes(&value, sizeof value);
    return value;
}

std::uint32_t RandomBelow(std::uint32_t bound)
{
    return static_cast<std::uint32_t>(std::uint64_t{RandomU32()} * bound >> 32);
}

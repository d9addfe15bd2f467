// Random numbers from the system's secure generator; the host's rand() is never touched. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

void RandomBytes(void* buffer, std::size_t length);
std::uint32_t RandomU32();

/// A number from 0 to bound - 1. The bound must not be 0.
std::uint32_t RandomBelow(std::uint32_t bound);

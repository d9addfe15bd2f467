// What the system has set aside for the calling thread's stack. Any thread.
#pragma once

#include <cstddef>

/// The whole reservation, guard pages aside where the system tells them apart.
std::size_t CurrentThreadStackBytes();

/// Writes that many bytes of the calling thread's stack, below the caller's frame. Returns a value that depends on
/// all of them, so that nothing is optimised away.
int TouchStack(std::size_t bytes);

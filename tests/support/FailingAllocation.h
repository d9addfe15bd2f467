// A way to make one allocation fail, as a process that has run out of memory would see it. It replaces the global
// operator new of every test program, which otherwise allocates as usual.
#pragma once

#include <cstddef>
#include <thread>

/// The nth allocation from now of exactly that many bytes on that thread throws std::bad_alloc, and then no other.
void FailAllocation(std::thread::id thread, std::size_t bytes, int nth = 1);

/// Whether the failure armed last has happened.
bool HasAllocationFailed();

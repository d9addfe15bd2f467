#include "support/ThreadStack.h"

#include <cstring>

int TouchStack(std::size_t bytes)
{
    constexpr std::size_t kFrame = 4096;
    if (bytes < kFrame)
        return 0;
    volatile char frame[kFrame];
    std::memset(const_cast<char*>(frame), static_cast<int>(bytes & 0x7F), kFrame);
    // Read after the call, so that every frame stays on the stack until the deepest has been written.
    const int below = TouchStack(bytes - kFrame);
    return frame[static_cast<std::size_t>(below) % kFrame] + below;
}

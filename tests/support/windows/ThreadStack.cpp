#include "support/ThreadStack.h"

#include <windows.h>

std::size_t CurrentThreadStackBytes()
{
    // The regions of the reservation that holds this frame, from its base up.
    MEMORY_BASIC_INFORMATION region{};
    const int here = 0;
    if (VirtualQuery(&here, &region, sizeof region) == 0)
        return 0;
    const void* const base = region.AllocationBase;
    std::size_t bytes = 0;
    while (VirtualQuery(static_cast<const char*>(base) + bytes, &region, sizeof region) != 0 &&
           region.AllocationBase == base)
        bytes += region.RegionSize;
    return bytes;
}

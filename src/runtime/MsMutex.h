// The runtime's lock. Its holder may take it again.
#pragma once

#include <mutex>

using MsMutex = std::recursive_mutex;
using MsMutexLock = std::lock_guard<MsMutex>;

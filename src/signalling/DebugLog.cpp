#include "signalling/DebugLog.h"

#include <atomic>

namespace {

std::atomic<int> g_debugLogSwitch{0};

} // namespace

void SetDebugLogSwitch(int value)
{
    g_debugLogSwitch = value;
}

bool DebugLogIsOn()
{
    return g_debugLogSwitch == 1;
}

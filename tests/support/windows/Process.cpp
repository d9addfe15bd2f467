#include "support/Process.h"

#include "support/Isolation.h"

#include <winsock2.h>

#include <tlhelp32.h>

#include <cstdio>

namespace {

std::size_t CountThreads()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{};
    thread.dwSize = sizeof thread;
    std::size_t count = 0;
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread))
        count += thread.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

/// Sockets only: the system and the thread library open handles of other kinds at first use and keep them.
std::size_t CountSockets()
{
    // Handles are multiples of four, and the lowest free one is given out.
    constexpr SOCKET kHighestHandle = 4096;
    std::size_t count = 0;
    for (SOCKET handle = 4; handle <= kHighestHandle; handle += 4) {
        int type = 0;
        int length = sizeof type;
        count += getsockopt(handle, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0;
    }
    return count;
}

} // namespace

bool EnterPrivateNetwork()
{
    std::fputs("A Windows program cannot make a network of its own. Run the tests with scripts/test windows,\n"
               "or one at a time on a machine without a network, with P2PQUORVA_TEST_KEEP_NETWORK set.\n",
               stderr);
    return false;
}

void SetEnv(const char* name, const std::string& value)
{
    SetEnvironmentVariableA(name, value.c_str());
}

bool UnderWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

ProcessResources CountResources()
{
    return {CountThreads(), CountSockets()};
}

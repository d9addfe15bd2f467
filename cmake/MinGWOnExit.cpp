// Part of the DLL when MinGW builds it: how its C runtime ends, at FreeLibrary and at the process's exit.
#include <windows.h>

#include <stdlib.h>

// OpenSSL registers its clean-up with _onexit, which MinGW takes from the system's C library: the function would be
// called at the process's exit, long after FreeLibrary has removed it. atexit belongs to the DLL and runs when that
// is unloaded, as both do with Microsoft's compiler.
extern "C" _onexit_t _onexit(_onexit_t function)
{
    return atexit(reinterpret_cast<void (*)()>(reinterpret_cast<void*>(function))) == 0 ? function : nullptr;
}

extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

// The DLL's entry point, in front of the C runtime's. When the process exits, its other threads have been stopped
// wherever they were, perhaps holding a lock of the thread library that the runtime's clean-up would wait for forever.
// Nothing then needs freeing, so the clean-up is left out; FreeLibrary still has it all.
extern "C" BOOL WINAPI P2PQuorvaDllEntry(HANDLE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr)
        return TRUE;
    return DllMainCRTStartup(module, reason, reserved);
}

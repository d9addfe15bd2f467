// Part of the DLL when MinGW builds it. OpenSSL registers its clean-up with _onexit, which MinGW takes from the
// system's C library: the function would be called at the process's exit, long after FreeLibrary has removed it.
// atexit belongs to the DLL and runs when that is unloaded, as both do with Microsoft's compiler.
#include <stdlib.h>

extern "C" _onexit_t _onexit(_onexit_t function)
{
    return atexit(reinterpret_cast<void (*)()>(reinterpret_cast<void*>(function))) == 0 ? function : nullptr;
}

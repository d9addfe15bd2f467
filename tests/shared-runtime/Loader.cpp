// A program with the compiler's shared runtime that loads a plug-in, and with it the library, only at run time, as
// hosts built on a plug-in framework do. It loads, runs and unloads the plug-in twice: the library's start-up and
// clean-up must both work while that runtime stays in the process.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: shared_runtime_loader DEVICE_ID PASSWORD\n", stderr);
        return 2;
    }
    if (GetModuleHandleA("libgcc_s_dw2-1.dll") == nullptr) {
        std::fputs("the compiler's shared runtime is not in the process\n", stderr);
        return 2;
    }
    for (int round = 1; round <= 2; ++round) {
        HMODULE plugin = LoadLibraryA(PLUGIN_FILE_NAME);
        if (plugin == nullptr) {
            std::fprintf(stderr, "cannot load %s, error %lu\n", PLUGIN_FILE_NAME, GetLastError());
            return 1;
        }
        using RunHost = int (*)(const char*, const char*);
        const auto run = reinterpret_cast<RunHost>(reinterpret_cast<void*>(GetProcAddress(plugin, "RunHost")));
        const int result = run != nullptr ? run(argv[1], argv[2]) : 1;
        FreeLibrary(plugin);
        if (result != 0)
            return result;
        if (GetModuleHandleA(LIBRARY_FILE_NAME) != nullptr) {
            std::fputs("the library stayed loaded after its plug-in went\n", stderr);
            return 1;
        }
        std::fprintf(stderr, "round %d played\n", round);
    }
    return 0;
}

// Part of the DLL when MinGW builds it: the DLL's exceptions are caught inside it whatever the host has loaded.
//
// The DLL carries its own static copy of the C++ runtime and of the unwinder, which finds a function's frame only in
// the unwind tables registered with that copy. The compiler's start-up code registers the DLL's tables when the DLL is
// loaded, but with the compiler's shared unwinder (libgcc_s_dw2-1.dll) whenever a host built with MinGW has that one in
// the process. The DLL's own unwinder then knows none of its frames, every exception thrown in the DLL finds no
// handler, and the runtime ends the whole process. So, right after that start-up code has run, the DLL makes sure that
// its own unwinder knows its tables, and registers them with it if not.
#include <windows.h>

#include <stdlib.h>

namespace {

/// What the unwinder answers along with a frame's entry; only whether there is one matters here.
struct FrameBases {
    void* text;
    void* data;
    void* function;
};

} // namespace

extern "C" {

// The static unwinder's own interface, which the DLL links from the compiler's libgcc_eh.
const void* _Unwind_Find_FDE(void* pc, FrameBases* bases);
void __register_frame_info(const void* tables, void* object);
void* __deregister_frame_info(const void* tables);

extern IMAGE_DOS_HEADER __ImageBase;
}

// An empty piece of the section that holds the unwind tables, so that the section can be told from the others.
asm(".section .eh_frame,\"dr\"\n"
    "\t.balign 4\n"
    "_P2PQuorvaFrameTableMark:\n"
    "\t.text\n");
extern "C" const char P2PQuorvaFrameTableMark[] asm("_P2PQuorvaFrameTableMark");

namespace {

/// The unwinder's bookkeeping for one set of tables, which it keeps until they are deregistered. Larger than the
/// six words that this compiler's unwinder uses, so that a later one has room too.
void* g_tableObject[16];
const void* g_pRegisteredTables = nullptr;

/// The start of the section with the mark: the whole of the DLL's unwind tables, ended by the runtime's zero word.
const void* FrameTables()
{
    const auto* image = reinterpret_cast<const char*>(&__ImageBase);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + __ImageBase.e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    const auto mark = static_cast<DWORD>(P2PQuorvaFrameTableMark - image);
    for (WORD at = 0; at < headers->FileHeader.NumberOfSections; ++at, ++section) {
        if (mark >= section->VirtualAddress && mark < section->VirtualAddress + section->Misc.VirtualSize)
            return image + section->VirtualAddress;
    }
    return nullptr;
}

void DeregisterFrameTables()
{
    __deregister_frame_info(g_pRegisteredTables);
}

/// Runs among the DLL's constructors, after the runtime's own registration (priority 0) and before any constructor of
/// the library's code. The clean-up goes through the DLL's atexit list, so it runs at FreeLibrary after every
/// destructor of the DLL. When the process exits, the DLL's entry skips that list, and nothing needs undoing.
__attribute__((constructor(101))) void RegisterFrameTablesWithOwnUnwinder()
{
    FrameBases bases;
    if (_Unwind_Find_FDE(reinterpret_cast<void*>(&RegisterFrameTablesWithOwnUnwinder), &bases) != nullptr)
        return;
    g_pRegisteredTables = FrameTables();
    if (g_pRegisteredTables == nullptr)
        return;
    __register_frame_info(g_pRegisteredTables, g_tableObject);
    atexit(DeregisterFrameTables);
}

} // namespace

/*
 * Wraps the Windows loader, with the module handle kept as a plain pointer so that the header
 * needs no system types.
 */
#include "support/SharedLibrary.h"

#include <windows.h>

#include <stdexcept>

SharedLibrary::SharedLibrary(const std::string& path) : m_pHandle(LoadLibraryA(path.c_str()))
{
    if (!m_pHandle)
        throw std::runtime_error("cannot load " + path + ", error " + std::to_string(GetLastError()));
}

SharedLibrary::~SharedLibrary()
{
    FreeLibrary(static_cast<HMODULE>(m_pHandle));
}

void* SharedLibrary::Find(const char* name) const
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_pHandle), name));
}

bool SharedLibrary::IsLoaded(const std::string& fileName)
{
    // This lookup adds no reference, so asking does not keep the library loaded.
    return GetModuleHandleA(fileName.c_str()) != nullptr;
}

/*
 * Wraps the dynamic loader. RTLD_NOW resolves functions at load, so a missing one fails in the
 * constructor and not at a later call.
 */
#include "support/SharedLibrary.h"

#include <dlfcn.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

SharedLibrary::SharedLibrary(const std::string& path) : m_pHandle(dlopen(path.c_str(), RTLD_NOW))
{
    if (!m_pHandle)
        throw std::runtime_error(dlerror());
}

SharedLibrary::~SharedLibrary()
{
    dlclose(m_pHandle);
}

void* SharedLibrary::Find(const char* name) const
{
    return dlsym(m_pHandle, name);
}

bool SharedLibrary::IsLoaded(const std::string& fileName)
{
    std::ostringstream mappings;
    mappings << std::ifstream("/proc/self/maps").rdbuf();
    // The slash keeps "b.so" from matching "/lib/ab.so".
    return mappings.str().find('/' + fileName) != std::string::npos;
}

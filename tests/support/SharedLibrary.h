// A shared library, loaded for as long as the object lives.
#pragma once

#include <string>

class SharedLibrary {
public:
    /// Throws when the file cannot be loaded.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    /// Null when the library exports no such name.
    void* Find(const char* name) const;

    /// Whether the process has a library of this file name in memory, whoever loaded it.
    static bool IsLoaded(const std::string& fileName);

private:
    void* m_pHandle;
};

// A new, empty directory that goes away with everything in it.
#pragma once

#include "platform/Random.h"

#include <filesystem>
#include <string>

class ScratchDirectory {
public:
    ScratchDirectory() { std::filesystem::create_directory(m_path); }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    /// The path of an entry, as text.
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path = std::filesystem::temp_directory_path() / ("quorva-" + std::to_string(RandomU32()));
};

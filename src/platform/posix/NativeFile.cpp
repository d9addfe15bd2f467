#include "platform/NativeFile.h"

std::FILE* OpenToRead(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "rbe");
}

std::FILE* OpenToReplace(const std::string& path)
{
    return std::fopen(path.c_str(), "wb+e");
}

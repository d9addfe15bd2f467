#include "platform/NativeFile.h"

std::FILE* OpenToRead(const std::filesystem::path& path)
{
    return _wfopen(path.c_str(), L"rbN");
}

std::FILE* OpenToReplace(const std::string& path)
{
    return std::fopen(path.c_str(), "wb+N");
}

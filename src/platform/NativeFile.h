// The per-system half of File.h. Both give a binary stream that no child process inherits, or null.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

std::FILE* OpenToRead(const std::filesystem::path& path);
std::FILE* OpenToReplace(const std::string& path);

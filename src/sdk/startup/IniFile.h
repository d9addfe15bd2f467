// The host's "params.ini". Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// "params.ini" beside the host's executable, wherever the library itself lies.
std::filesystem::path iniFilePath();

/// The value that findIniValue finds in the file, or the default, also when the file cannot be opened.
std::string readIniValue(const std::filesystem::path& path, std::string_view key, std::string_view defaultValue);

/// All that follows the first "=", untrimmed, of the first line after "[setup]" that has the key anywhere in it.
/// Later sections count too. Lines that begin with "#" or "//", and lines of 1024 characters or more, do not.
std::optional<std::string> findIniValue(std::string_view text, std::string_view key);

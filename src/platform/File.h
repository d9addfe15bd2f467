// Whole files. Their descriptors are not inherited by child processes. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// The file's bytes, as far as they can be read; none when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

enum class WriteOutcome { Written, OpenFailed, WriteFailed };

/// Creates or replaces the file. The path is a host's text, so on Windows it is in the system's code page.
/// A file that could not be written whole is removed.
WriteOutcome WriteWholeFile(const std::string& path, std::string_view bytes);

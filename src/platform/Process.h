// What the system tells about the calling thread, the local time and its own files. Any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

/// The system's number for the calling thread.
std::uint32_t CurrentThreadNumber();

/// Every thread that the library starts calls this first. It keeps a write to a closed connection from raising a
/// signal in the host, without touching the host's own threads or handlers.
void PrepareLibraryThread();

/// The local calendar time of a moment given in seconds since 1970, by the system's rules for its zone.
std::tm LocalTime(std::int64_t seconds);

/// The offset from UTC, in seconds east, that the local time has at that moment: summer time included, whichever way
/// the zone's rules shift it.
std::int32_t LocalUtcOffset(std::int64_t seconds);

/// The file of fixed host names.
std::string HostsFilePath();

/// None when the variable is not set, which is not the same as an empty value.
std::optional<std::string> EnvironmentValue(const char* name);

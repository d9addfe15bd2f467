// Keeps device passwords out of log lines. Any thread.
#pragma once

#include <string>
#include <string_view>

/// The text as a log line may show it: JSON is written anew, compactly, with the value of every member named
/// "dev_passwd" shown empty, at any depth and however the name is escaped. Of any other text only the length is shown,
/// since what a parser has not understood cannot be told free of a password.
std::string WithoutPassword(std::string_view text);

// Keeps device passwords out of log lines. Any thread.
#pragma once

#include <string>
#include <string_view>

/// The text with the value of every "dev_passwd" member shown empty. It need not be well-formed JSON.
std::string WithoutPassword(std::string_view text);

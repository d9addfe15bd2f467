// Literal bytes for tests of wire formats.
#pragma once

#include <string>
#include <string_view>

/// The bytes that pairs of hex digits spell. White space is ignored, and 'text in single quotes' stands for itself.
std::string Hex(std::string_view digits);

/// The reverse, as "0A 1B", so that a failed comparison can be read.
std::string ToHex(std::string_view bytes);

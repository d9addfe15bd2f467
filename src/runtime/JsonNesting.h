// The check that keeps recursive JSON parsers and writers off the end of the stack. Any thread.
#pragma once

#include <string_view>

constexpr int kMaxJsonDepth = 64;

/// Whether no array or object of the text lies more than maxDepth deep, the outermost one counting as depth 1.
bool JsonNestingIsBounded(std::string_view text, int maxDepth = kMaxJsonDepth);

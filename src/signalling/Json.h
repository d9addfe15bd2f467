// JSON from outside: parsing with bounded nesting, and members read with their type and range checked. Any thread.
#pragma once

#include "runtime/JsonNesting.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Parses the text up to its first NUL byte. False for a syntax error, a nesting deeper than maxDepth, or a number
/// beyond the range of a double: JSON has no way to write infinity, so such a document could not be written again.
/// Numbers are read to the nearest double, so that writing one again gives the number that the text meant.
bool ParseJson(std::string_view text, rapidjson::Document& document, int maxDepth = kMaxJsonDepth);

/// The value as compact text. Whatever ParseJson accepted is written whole.
std::string WriteJson(const rapidjson::Value& value);

/// Each gives nothing when the value is no object, lacks the member, or holds another type or range there.
const rapidjson::Value* JsonMember(const rapidjson::Value& object, const char* name);
std::optional<std::int32_t> JsonInt(const rapidjson::Value& object, const char* name);
std::optional<std::uint32_t> JsonUint(const rapidjson::Value& object, const char* name);
std::optional<std::int64_t> JsonInt64(const rapidjson::Value& object, const char* name);
std::optional<std::string> JsonString(const rapidjson::Value& object, const char* name);

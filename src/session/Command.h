// One command of the host, parsed, with its members read by type and range. Any thread.
#pragma once

#include "signalling/Json.h"

#include <vector>

/// The highest channel number that can carry a stream.
constexpr int kMaxChannel = 9999;

/// Each reader gives nothing when the member is missing, has another type or is out of range.
class Command {
public:
    /// False when the text is not JSON.
    bool Parse(std::string_view jsonReq) { return ParseJson(jsonReq, m_document); }

    bool Has(const char* name) const { return JsonMember(m_document, name) != nullptr; }

    std::optional<int> Int(const char* name) const { return JsonInt(m_document, name); }
    std::optional<std::uint32_t> Uint(const char* name) const { return JsonUint(m_document, name); }
    std::optional<std::uint64_t> Uint64(const char* name) const;
    std::optional<std::string> Text(const char* name) const { return JsonString(m_document, name); }
    std::optional<std::vector<int>> Ints(const char* name) const;

    /// For members that may be left out: a missing one reads as 0 or empty, a malformed one still gives nothing.
    std::optional<int> IntOrZero(const char* name) const { return Has(name) ? Int(name) : 0; }
    std::optional<std::uint32_t> UintOrZero(const char* name) const { return Has(name) ? Uint(name) : 0; }
    std::optional<std::string> TextOrEmpty(const char* name) const { return Has(name) ? Text(name) : ""; }

    /// "channel_id" and "channels", from 0 to kMaxChannel.
    std::optional<int> Channel() const;
    std::optional<std::vector<int>> Channels() const;

    /// The whole object as compact text, credentials included.
    std::string Json() const { return WriteJson(m_document); }

private:
    rapidjson::Document m_document;
};

#include "signalling/Json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

template <class T>
std::optional<T> MemberAs(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* member = JsonMember(object, name);
    return member && member->Is<T>() ? std::optional<T>(member->Get<T>()) : std::nullopt;
}

/// Builds the document as the reader goes, each number from its text: to the nearest double, and refused when it lies
/// beyond the range of one. Whatever it builds can then be written again, as the same numbers.
class ExactNumbers {
public:
    explicit ExactNumbers(rapidjson::Document& document) : m_document(document) {}

    bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/)
    {
        const char* const end = text + length;
        if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            std::int64_t negative = 0;
            std::uint64_t positive = 0;
            if (*text == '-' && std::from_chars(text, end, negative).ec == std::errc())
                return m_document.Int64(negative);
            if (*text != '-' && std::from_chars(text, end, positive).ec == std::errc())
                return m_document.Uint64(positive);
        }
        double number = 0;
        const auto [last, error] = std::from_chars(text, end, number);
        if (error == std::errc::result_out_of_range) {
            // Too small for anything but zero, which a rough reading gives too, or too large.
            rapidjson::Document rough;
            rough.Parse(text, length);
            if (rough.HasParseError() || !rough.IsNumber() || !std::isfinite(rough.GetDouble()))
                return false;
            number = rough.GetDouble();
        } else if (error != std::errc() || last != end) {
            return false;
        }
        return m_document.Double(number);
    }

    bool Null() { return m_document.Null(); }
    bool Bool(bool value) { return m_document.Bool(value); }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_document.String(text, length, copy);
    }
    bool StartObject() { return m_document.StartObject(); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_document.Key(text, length, copy); }
    bool EndObject(rapidjson::SizeType count) { return m_document.EndObject(count); }
    bool StartArray() { return m_document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return m_document.EndArray(count); }

    // The reader gives every number as text, so it calls none of these.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }

private:
    rapidjson::Document& m_document;
};

} // namespace

bool ParseJson(std::string_view text, rapidjson::Document& document, int maxDepth)
{
    const std::string terminated(text.substr(0, text.find('\0')));
    bool isParsed = false;
    const auto parse = [&](rapidjson::Document& handler) {
        rapidjson::StringStream stream(terminated.c_str());
        ExactNumbers numbers(handler);
        isParsed = !rapidjson::Reader().Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, numbers).IsError();
        return isParsed;
    };
    if (JsonNestingIsBounded(terminated, maxDepth))
        document.Populate(parse);
    if (!isParsed)
        document.SetNull();
    return isParsed;
}

std::string WriteJson(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return {buffer.GetString(), buffer.GetSize()};
}

const rapidjson::Value* JsonMember(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

std::optional<std::int32_t> JsonInt(const rapidjson::Value& object, const char* name)
{
    return MemberAs<std::int32_t>(object, name);
}

std::optional<std::uint32_t> JsonUint(const rapidjson::Value& object, const char* name)
{
    return MemberAs<std::uint32_t>(object, name);
}

std::optional<std::int64_t> JsonInt64(const rapidjson::Value& object, const char* name)
{
    return MemberAs<std::int64_t>(object, name);
}

std::optional<std::string> JsonString(const rapidjson::Value& object, const char* name)
{
    return MemberAs<std::string>(object, name);
}

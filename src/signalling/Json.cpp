#include "signalling/Json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

template <class T>
std::optional<T> MemberAs(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* member = JsonMember(object, name);
    return member && member->Is<T>() ? std::optional<T>(member->Get<T>()) : std::nullopt;
}

/// Whether the text is one number of the JSON grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view text)
{
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t first = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - first;
    };
    at += at < text.size() && text[at] == '-';
    const std::size_t intStart = at;
    const std::size_t intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (digits() == 0)
            return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        at += at < text.size() && (text[at] == '+' || text[at] == '-');
        if (digits() == 0)
            return false;
    }
    return at == text.size();
}

/// Whether a number of the grammar is at least one in size: for one beyond the range of a double, whether it is too
/// large rather than too small. Its exponent is cut at a size far beyond any that could decide this.
bool IsAtLeastOne(std::string_view number)
{
    number.remove_prefix(number[0] == '-');
    const std::size_t mark = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, mark);
    std::int64_t power = 0;
    if (mark != std::string_view::npos) {
        std::string_view exponent = number.substr(mark + 1);
        const bool isNegative = exponent[0] == '-';
        exponent.remove_prefix(exponent[0] == '-' || exponent[0] == '+');
        for (const char digit : exponent)
            power = std::min<std::int64_t>(power * 10 + (digit - '0'), 1'000'000'000'000);
        power = isNegative ? -power : power;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    if (mantissa[0] != '0')
        return power + static_cast<std::int64_t>(point) - 1 >= 0;
    const std::size_t first = mantissa.find_first_not_of("0.");
    return first != std::string_view::npos && power - static_cast<std::int64_t>(first - point) >= 0;
}

/// Gives the handler a number of the grammar: to the nearest double, or as an integer where it is one that fits 64
/// bits. Too small for any double but zero, it is zero of its sign; beyond the range of a double, it is refused.
bool GiveNumber(std::string_view number, rapidjson::Document& handler)
{
    const char* const text = number.data();
    const char* const end = text + number.size();
    if (number.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t negative = 0;
        std::uint64_t positive = 0;
        if (*text == '-' && std::from_chars(text, end, negative).ec == std::errc())
            return handler.Int64(negative);
        if (*text != '-' && std::from_chars(text, end, positive).ec == std::errc())
            return handler.Uint64(positive);
    }
    double value = 0;
    const auto [last, error] = std::from_chars(text, end, value);
    if (error == std::errc::result_out_of_range) {
        if (IsAtLeastOne(number))
            return false;
        value = *text == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || last != end) {
        return false;
    }
    return handler.Double(value);
}

/// The text with every number of the grammar outside strings put as a plain 0, and the numbers in their order. The
/// reader that takes it then has no say in any number: it would refuse some that a double holds, by the size of their
/// exponent or the count of their digits, and read others roughly. A run of number characters that is not one number
/// is left as it is, and makes the text a syntax error, as no value can go on right after a number.
std::string PlaceholdNumbers(std::string_view text, std::vector<std::string_view>& numbers)
{
    const auto isNumberChar = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    std::string placed;
    placed.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            placed += c;
            if (c == '\\' && i + 1 < text.size())
                placed += text[++i];
            else
                inString = c != '"';
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i;
            while (end < text.size() && isNumberChar(text[end]))
                ++end;
            const std::string_view run = text.substr(i, end - i);
            if (IsJsonNumber(run)) {
                numbers.push_back(run);
                placed += '0';
            } else {
                placed += run;
            }
            i = end - 1;
        } else {
            placed += c;
            inString = c == '"';
        }
    }
    return placed;
}

/// Builds the document as the reader goes, each number from its own text, in order: the reader sees only the 0 that
/// stands in for it. One beyond the range of a double ends the reading.
class ExactNumbers {
public:
    ExactNumbers(rapidjson::Document& document, const std::vector<std::string_view>& numbers)
        : m_document(document), m_numbers(numbers)
    {
    }

    bool RawNumber(const char* /*text*/, rapidjson::SizeType /*length*/, bool /*copy*/)
    {
        return m_next < m_numbers.size() && GiveNumber(m_numbers[m_next++], m_document);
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
    const std::vector<std::string_view>& m_numbers;
    std::size_t m_next = 0;
};

} // namespace

bool ParseJson(std::string_view text, rapidjson::Document& document, int maxDepth)
{
    const std::string_view terminated = text.substr(0, text.find('\0'));
    std::vector<std::string_view> numbers;
    bool isParsed = false;
    const auto parse = [&](rapidjson::Document& handler) {
        const std::string placed = PlaceholdNumbers(terminated, numbers);
        rapidjson::StringStream stream(placed.c_str());
        ExactNumbers exact(handler, numbers);
        isParsed = !rapidjson::Reader().Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, exact).IsError();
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

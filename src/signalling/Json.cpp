#include "signalling/Json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

template <class T>
std::optional<T> MemberAs(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* member = JsonMember(object, name);
    return member && member->Is<T>() ? std::optional<T>(member->Get<T>()) : std::nullopt;
}

} // namespace

bool ParseJson(std::string_view text, rapidjson::Document& document)
{
    const std::string terminated(text.substr(0, text.find('\0')));
    return JsonNestingIsBounded(terminated) && !document.Parse(terminated.c_str()).HasParseError();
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

#include "signalling/Redact.h"

#include "signalling/Json.h"

namespace {

constexpr std::string_view kPasswordName = "dev_passwd";

/// The parse has bounded the nesting, and so the depth of this recursion.
void BlankPasswords(rapidjson::Value& value)
{
    if (value.IsArray()) {
        for (rapidjson::Value& element : value.GetArray())
            BlankPasswords(element);
        return;
    }
    if (!value.IsObject())
        return;
    for (auto& member : value.GetObject()) {
        // The name as the parser has read it, escapes undone.
        if (std::string_view(member.name.GetString(), member.name.GetStringLength()) == kPasswordName)
            member.value.SetString(rapidjson::StringRef(""));
        else
            BlankPasswords(member.value);
    }
}

} // namespace

std::string WithoutPassword(std::string_view text)
{
    rapidjson::Document document;
    if (!ParseJson(text, document))
        return "(" + std::to_string(text.size()) + " bytes that are not JSON)";
    BlankPasswords(document);
    return WriteJson(document);
}

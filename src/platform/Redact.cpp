#include "platform/Redact.h"

#include <algorithm>

namespace {

/// Where the JSON value that begins at "at" ends. Whatever is not a string runs to the end of its member.
std::size_t EndOfValue(std::string_view text, std::size_t at)
{
    int depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            at += c == '\\';
            inString = c != '"';
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']' ? depth-- == 0 : c == ',' && depth == 0) {
            break;
        }
    }
    return std::min(at, text.size());
}

} // namespace

std::string WithoutPassword(std::string_view text)
{
    constexpr std::string_view kName = "\"dev_passwd\"";
    std::string shown;
    for (std::size_t at; (at = text.find(kName)) != std::string_view::npos;) {
        at += kName.size();
        shown += text.substr(0, at);
        const std::size_t colon = text.find_first_not_of(" \t\r\n", at);
        if (colon != std::string_view::npos && text[colon] == ':') {
            shown += ":\"\"";
            at = EndOfValue(text, colon + 1);
        }
        text.remove_prefix(at);
    }
    return shown += text;
}

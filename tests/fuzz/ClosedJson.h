// JSON texts made whole for the fuzz targets that read them. The fuzz targets run on one thread each.
#pragma once

#include <string>
#include <string_view>

/// The text with what it leaves open closed at its end: a string, then its arrays and objects from the innermost.
/// A target that files a text both as it came and closed reaches deep nesting through a single run of brackets, where
/// otherwise it would need two runs of the same length.
inline std::string ClosedJson(std::string_view text)
{
    std::string closers;
    bool inString = false;
    bool isEscapeOpen = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            isEscapeOpen = c == '\\' && i + 1 == text.size();
            i += c == '\\';
            inString = c != '"';
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            closers += c == '[' ? ']' : '}';
        } else if ((c == ']' || c == '}') && !closers.empty()) {
            closers.pop_back();
        }
    }
    std::string closed(text);
    if (inString)
        closed += isEscapeOpen ? "\\\"" : "\"";
    return closed.append(closers.rbegin(), closers.rend());
}

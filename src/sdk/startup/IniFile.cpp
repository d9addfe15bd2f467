#include "sdk/startup/IniFile.h"

#include "platform/File.h"
#include "platform/Log.h"
#include "platform/System.h"

#include <algorithm>

namespace {

constexpr std::size_t kLongestLine = 1023;

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

/// Takes the first line off the text and returns it without its ending. A NUL byte ends what counts of a line.
std::string_view TakeLine(std::string_view& text)
{
    std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line.substr(0, line.find('\0'));
}

} // namespace

std::filesystem::path iniFilePath()
{
    return ExecutablePath().replace_filename("params.ini");
}

std::string readIniValue(const std::filesystem::path& path, std::string_view key, std::string_view defaultValue)
{
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        LogPrint("have no such file %s \n", path.u8string().c_str());
        return std::string(defaultValue);
    }
    return findIniValue(*text, key).value_or(std::string(defaultValue));
}

std::optional<std::string> findIniValue(std::string_view text, std::string_view key)
{
    bool inSetup = false;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        if (line.size() > kLongestLine || StartsWith(line, "#") || StartsWith(line, "//"))
            continue;
        const std::size_t equals = line.find('=');
        if (!inSetup)
            inSetup = StartsWith(line, "[setup]");
        else if (equals != std::string_view::npos && line.find(key) != std::string_view::npos)
            return std::string(line.substr(equals + 1));
    }
    return std::nullopt;
}

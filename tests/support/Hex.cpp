#include "support/Hex.h"

#include "platform/Log.h"

#include <cctype>
#include <stdexcept>

std::string Hex(std::string_view digits)
{
    const auto isDigit = [&](std::size_t at) {
        return at < digits.size() && std::isxdigit(static_cast<unsigned char>(digits[at]));
    };
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] == '\'' && digits.find('\'', i + 1) != std::string_view::npos) {
            while (digits[++i] != '\'')
                bytes += digits[i];
        } else if (isDigit(i) && isDigit(i + 1)) {
            bytes += static_cast<char>(std::stoi(std::string(digits.substr(i++, 2)), nullptr, 16));
        } else if (!std::isspace(static_cast<unsigned char>(digits[i]))) {
            throw std::invalid_argument("not hex: " + std::string(digits.substr(i)));
        }
    }
    return bytes;
}

std::string ToHex(std::string_view bytes)
{
    std::string text;
    for (const char byte : bytes)
        text += Format(text.empty() ? "%02X" : " %02X", static_cast<unsigned char>(byte));
    return text;
}

#include "sdk/startup/HttpResponse.h"

#include "platform/ZpLog.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace netaccess_p2pquorvasdk {
namespace {

constexpr std::size_t kPieceSize = 1024;
constexpr std::size_t kNone = std::string_view::npos;

/// Takes white space and a decimal number off the start of the text.
std::optional<std::size_t> TakeNumber(std::string_view& text)
{
    text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n\v\f"), text.size()));
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    text.remove_prefix(end - text.data());
    return error == std::errc() ? std::optional(number) : std::nullopt;
}

std::optional<std::size_t> ContentLength(std::string head)
{
    constexpr std::string_view kName = "\ncontent-length:";
    for (char& letter : head) {
        if (letter >= 'A' && letter <= 'Z')
            letter += 'a' - 'A';
    }
    const std::size_t found = head.find(kName);
    if (found == kNone)
        return std::nullopt;
    std::string_view value = std::string_view(head).substr(found + kName.size());
    return TakeNumber(value);
}

} // namespace

bool isWholeHttpResponse(std::string_view response)
{
    constexpr std::string_view kEndOfHead = "\r\n\r\n";
    if (const std::size_t headLength = response.find(kEndOfHead); headLength != kNone) {
        const std::size_t bodyLength = response.size() - headLength - kEndOfHead.size();
        if (const auto announced = ContentLength(std::string(response.substr(0, headLength))))
            return bodyLength >= *announced;
        if (bodyLength == 0)
            return false;
    }
    // With no length to go by, a piece that is not full is taken for the last one.
    return response.size() % kPieceSize != 0;
}

std::string getIpFromHttpResponse(std::string_view response)
{
    const std::size_t lastBreak = response.substr(0, response.find_last_not_of("\r\n") + 1).find_last_of("\r\n");
    if (lastBreak == kNone || lastBreak == 0)
        return {};

    std::string_view rest = response.substr(lastBreak);
    std::string address;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (rest.substr(0, 1) != ".")
                return {};
            rest.remove_prefix(1);
            address += '.';
        }
        const std::optional<std::size_t> number = TakeNumber(rest);
        if (!number || *number > 255)
            return {};
        address += std::to_string(*number);
    }
    SDK_TRACE("%s", address.c_str());
    return address;
}

} // namespace netaccess_p2pquorvasdk

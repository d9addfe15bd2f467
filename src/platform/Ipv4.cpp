#include "platform/Ipv4.h"

#include "platform/Log.h"

std::string MsIPv4IntToStr(std::uint32_t ip)
{
    return Format("%u.%u.%u.%u", ip >> 24, ip >> 16 & 0xFF, ip >> 8 & 0xFF, ip & 0xFF);
}

std::uint32_t MsIPv4StrToInt(std::string_view text)
{
    constexpr int kMaxDigits = 4;
    std::uint32_t address = 0;
    std::uint32_t octet = 0;
    int digits = 0;
    int dots = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (digits == 0 || ++dots > 3) {
                RUNTIME_MARK();
                return 0;
            }
            address = address << 8 | octet;
            octet = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > kMaxDigits) {
                RUNTIME_MARK();
                return 0;
            }
            const std::uint32_t value = octet * 10 + static_cast<std::uint32_t>(c - '0');
            if (value > 255) {
                RUNTIME_LOG("pBytes[%d]=%u / %08x", 3 - dots, octet, (address << 8 | octet) << 8 * (3 - dots));
                RUNTIME_LOG("nBytesTmp=%u, i = %zu (%c)", value, i, c);
                return 0;
            }
            octet = value;
        } else {
            return 0;
        }
    }
    return dots == 3 ? address << 8 | octet : 0;
}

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
    for (const char c : text) {
        if (c == '.') {
            if (digits == 0 || ++dots > 3) {
                RUNTIME_LOG("misplaced dot");
                return 0;
            }
            address = address << 8 | octet;
            octet = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            octet = octet * 10 + static_cast<std::uint32_t>(c - '0');
            if (++digits > kMaxDigits || octet > 255) {
                RUNTIME_LOG("octet %d is out of range", dots + 1);
                return 0;
            }
        } else {
            return 0;
        }
    }
    return dots == 3 ? address << 8 | octet : 0;
}

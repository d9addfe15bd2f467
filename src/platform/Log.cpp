#include "platform/Log.h"

#include "platform/Clock.h"
#include "platform/Process.h"

#include <cinttypes>
#include <string_view>

std::string FormatV(const char* format, va_list values)
{
    va_list measured;
    va_copy(measured, values);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, values);
    return text;
}

std::string Format(const char* format, ...)
{
    va_list values;
    va_start(values, format);
    std::string text = FormatV(format, values);
    va_end(values);
    return text;
}

std::string QualifiedName(const char* signature)
{
    std::string name = signature;
    for (const std::string_view unnamed : {"{anonymous}::", "(anonymous namespace)::"}) {
        for (std::size_t at; (at = name.find(unnamed)) != std::string::npos;)
            name.erase(at, unnamed.size());
    }
    // The name ends at the parameter list and begins after the result type; template arguments may hold both signs.
    std::size_t begin = 0;
    std::size_t end = 0;
    for (int depth = 0; end < name.size() && (depth > 0 || name[end] != '('); ++end) {
        if (name[end] == '<')
            ++depth;
        else if (name[end] == '>')
            --depth;
        else if (depth == 0 && (name[end] == ' ' || name[end] == '*' || name[end] == '&'))
            begin = end + 1;
    }
    return name.substr(begin, end - begin);
}

std::string LogPrintTime()
{
    MsTimeVal now;
    MsGetTimeOfDay(&now);
    const std::tm local = LocalTime(now.seconds);
    return Format("[%02d:%02d:%02d.%06d] ", local.tm_hour, local.tm_min, local.tm_sec, now.microseconds / 1000 * 1000);
}

std::string LogPrintPid()
{
    return Format("pid[%" PRIu32 "] ", CurrentThreadNumber());
}

void LogLine(const char* label, const char* signature, int line, const char* format, ...)
{
    va_list values;
    va_start(values, format);
    LogWrite(stdout, [&] {
        return LogPrintTime() + LogPrintPid() + label + QualifiedName(signature) + Format(":%d: ", line) +
               FormatV(format, values) + '\n';
    });
    va_end(values);
}

void LogMark(const char* signature, int line)
{
    LogWrite(stdout, [&] { return LogPrintTime() + LogPrintPid() + QualifiedName(signature) + Format(":%d\n", line); });
}

void LogPrint(const char* format, ...)
{
    va_list values;
    va_start(values, format);
    LogWrite(stdout, [&] { return FormatV(format, values); });
    va_end(values);
}

void LogPrintHex(const void* data, std::size_t length)
{
    LogWrite(stdout, [&] {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += Format("%02X ", static_cast<const unsigned char*>(data)[i]);
        return text + '\n';
    });
}

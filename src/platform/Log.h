// Log lines on standard output. Each line is one write, so threads never interleave. Any thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

#if defined(__MINGW32__) && !defined(__clang__)
#define MS_PRINTF(formatIndex, firstValue) __attribute__((format(gnu_printf, formatIndex, firstValue)))
#elif defined(__GNUC__)
#define MS_PRINTF(formatIndex, firstValue) __attribute__((format(printf, formatIndex, firstValue)))
#else
#define MS_PRINTF(formatIndex, firstValue)
#endif

/// The compiler's description of the enclosing function, for QualifiedName.
#if defined(__GNUC__)
#define MS_SIGNATURE __PRETTY_FUNCTION__
#else
#define MS_SIGNATURE __FUNCTION__
#endif

/// A line of the runtime, always on: prefix, function, line number, then the formatted text. No newline needed.
#define RUNTIME_LOG(...) LogLine("", MS_SIGNATURE, __LINE__, __VA_ARGS__)
/// A line of the runtime that marks the place alone: "<prefix><function>:<line>\n".
#define RUNTIME_MARK() LogMark(MS_SIGNATURE, __LINE__)

std::string Format(const char* format, ...) MS_PRINTF(1, 2);
std::string FormatV(const char* format, va_list values) MS_PRINTF(1, 0);

/// "Class::Method" out of an MS_SIGNATURE. Inside a lambda it is the enclosing function's name.
std::string QualifiedName(const char* signature);

/// The two halves of every line's prefix: "[09:05:07.042000] " and "pid[<calling thread>] ".
std::string LogPrintTime();
std::string LogPrintPid();

/// Writes "<prefix><label><function>:<line>: <text>\n". Never throws.
void LogLine(const char* label, const char* signature, int line, const char* format, ...) MS_PRINTF(4, 5);

void LogMark(const char* signature, int line);

/// Writes the formatted text as it is: no prefix, no added newline. Never throws.
void LogPrint(const char* format, ...) MS_PRINTF(1, 2);

/// Writes every byte as "%02X " and a newline, without the prefix.
void LogPrintHex(const void* data, std::size_t length);

/// Writes what compose() returns in one piece. A line that cannot be composed for lack of memory is lost.
template <class Compose>
void LogWrite(std::FILE* stream, Compose compose) noexcept
{
    try {
        const std::string text = compose();
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
    } catch (...) {
    }
}

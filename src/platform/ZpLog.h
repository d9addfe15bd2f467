// The SDK layer's log: whole lines on standard error. Any thread.
#pragma once

#include "platform/Log.h"

constexpr int kZpLogError = 300; ///< Always printed.
constexpr int kZpLogTrace = 600; ///< Printed while P2PQUORVA_TRACE is 1.

/// Log under the enclosing function's full name. The values are evaluated only when the line is printed.
#define SDK_ERROR(...) SDK_LOG(kZpLogError, __VA_ARGS__)
#define SDK_TRACE(...) SDK_LOG(kZpLogTrace, __VA_ARGS__)
#define SDK_LOG(level, ...)                                                                                            \
    (ZpLogEnabled(level) ? Zp_Write_Log(level, QualifiedName(MS_SIGNATURE).c_str(), __VA_ARGS__) : void())

bool ZpLogEnabled(int level);

/// Writes one line, unless its level is off. Never throws.
void Zp_Write_Log(int level, const char* function, const char* format, ...) MS_PRINTF(3, 4);

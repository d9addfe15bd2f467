// The log lines of the client core and the device sessions, written only while the debug switch is on. Any thread.
#pragma once

#include "platform/Log.h"

#include <string_view>

/// Each takes a printf format without a newline. The values are evaluated only when the line is written.
#define LOG_DEBUG(...) DEBUG_SWITCH_LOG("DEBUG: ", __VA_ARGS__)
#define LOG_WARNING(...) DEBUG_SWITCH_LOG("WARNING: ", __VA_ARGS__)
#define LOG_ERROR(...) DEBUG_SWITCH_LOG("ERROR: ", __VA_ARGS__)

/// Logs a warning and yields -1: return REFUSE("no channel id!");
#define REFUSE(...) (LOG_WARNING(__VA_ARGS__), -1)

#define DEBUG_SWITCH_LOG(label, ...) (DebugLogIsOn() ? LogLine(label, MS_SIGNATURE, __LINE__, __VA_ARGS__) : void())

/// The switch is on only while it holds exactly 1. It starts at 0.
void SetDebugLogSwitch(int value);
bool DebugLogIsOn();

/// A hex dump that follows the switch, like the line that it belongs to.
inline void LogDebugHex(std::string_view bytes)
{
    if (DebugLogIsOn())
        LogPrintHex(bytes.data(), bytes.size());
}

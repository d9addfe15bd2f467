// Time as the sender and the receiver see it. They never read a clock or start a timer: they are told the time, and
// they say when they next want to run.
#pragma once

#include <chrono>

/// A span, or a moment counted from an arbitrary start.
using SctTime = std::chrono::nanoseconds;

/// The deadline of a timer that is not running.
constexpr SctTime kSctNever = SctTime::max();

/// The round-trip time that both ends assume until it has been measured, and the most that they will believe.
constexpr std::chrono::microseconds kSctInitialRtt = std::chrono::milliseconds(100);
constexpr std::chrono::microseconds kSctMaxRtt = std::chrono::seconds(10);

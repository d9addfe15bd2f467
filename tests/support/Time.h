// Waiting for something to happen, and skipping ahead in place of waiting.
#pragma once

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

/// Generous, because machines are noisy: only a failing test ever waits this long.
constexpr std::chrono::milliseconds kPatience = 20s;

/// Polls until the condition holds. False when the deadline, in real time, passes first.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);

/// Moves the library's clock ahead in one jump. Timers that became due fire once each, in order, and before any loop
/// call made after this returns. Timed waits of task threads end too.
void SkipTime(std::chrono::milliseconds amount);

/// Skips in steps, with a moment of real time after each for datagrams and answers to travel, until the condition
/// holds. False when that takes more than the limit of skipped time.
[[nodiscard]] bool SkipUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                             std::chrono::milliseconds step = 100ms);

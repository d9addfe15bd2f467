// Counts bytes in total and for each of the last few periods. Times are MonotonicUs. No locking.
#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <vector>

struct RateCount {
    struct Slot {
        std::int64_t startUs = 0;
        std::int64_t bytes = 0;
    };

    std::int64_t createdUs = 0;
    std::int64_t periodUs = 0;
    std::int64_t total = 0;
    std::vector<Slot> slots;
    std::size_t current = 0;
    std::size_t oldest = 0;
};

/// The period and the slot count must be above 0.
RateCount RateCountCreate(std::int64_t periodMs, std::size_t slotCount, std::int64_t nowUs = MonotonicUs());
void RateCountAdd(RateCount& counter, std::int64_t bytes, std::int64_t nowUs = MonotonicUs());
std::int64_t RateCountTotal(const RateCount& counter);
std::int64_t RateCountElapsedUs(const RateCount& counter, std::int64_t nowUs = MonotonicUs());

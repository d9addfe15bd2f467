#include "runtime/containers/RateCount.h"

#include <algorithm>

RateCount RateCountCreate(std::int64_t periodMs, std::size_t slotCount, std::int64_t nowUs)
{
    RateCount counter;
    counter.createdUs = nowUs;
    counter.periodUs = periodMs * 1000;
    counter.slots.resize(slotCount);
    counter.slots.front().startUs = nowUs;
    return counter;
}

void RateCountAdd(RateCount& counter, std::int64_t bytes, std::int64_t nowUs)
{
    counter.total += bytes;
    std::int64_t startUs = counter.slots[counter.current].startUs;
    if (nowUs < startUs + counter.periodUs) {
        counter.slots[counter.current].bytes += bytes;
        return;
    }

    // The periods that went by get an empty slot each. One lap clears them all, however long the pause was.
    const std::int64_t passed = (nowUs - startUs) / counter.periodUs;
    const std::int64_t steps = std::min(passed, static_cast<std::int64_t>(counter.slots.size()));
    startUs += (passed - steps) * counter.periodUs;
    for (std::int64_t i = 0; i < steps; ++i) {
        counter.current = (counter.current + 1) % counter.slots.size();
        startUs += counter.periodUs;
        counter.slots[counter.current] = {startUs, 0};
        if (counter.current == counter.oldest)
            counter.oldest = (counter.oldest + 1) % counter.slots.size();
    }
    counter.slots[counter.current] = {nowUs, bytes};
}

std::int64_t RateCountTotal(const RateCount& counter)
{
    return counter.total;
}

std::int64_t RateCountElapsedUs(const RateCount& counter, std::int64_t nowUs)
{
    return nowUs - counter.createdUs;
}

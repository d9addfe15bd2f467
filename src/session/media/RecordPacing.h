// When to ask the device for more of a recording, which it sends one stretch at a time. No thread of its own.
#pragma once

#include <cstdint>

class RecordPacing {
public:
    RecordPacing() = default;
    RecordPacing(std::uint64_t startMs, std::uint32_t durationSec)
        : m_nNextMs(startMs), m_nDurationMs(std::uint64_t{durationSec} * 1000)
    {
    }

    /// Whether the frame lies in the current stretch or after it, and within a second of its end.
    bool IsDue(std::uint64_t frameMs) const
    {
        if (frameMs < m_nNextMs)
            return false;
        const std::uint64_t playedMs = frameMs - m_nNextMs;
        return playedMs < m_nDurationMs + kMarginMs && playedMs + kMarginMs >= m_nDurationMs;
    }

    /// The next stretch has been asked for.
    void Advance() { m_nNextMs += m_nDurationMs; }

private:
    static constexpr std::uint64_t kMarginMs = 1000;

    std::uint64_t m_nNextMs = 0;
    std::uint64_t m_nDurationMs = 0;
};

// How much of a recording has been received, so that a broken stream can be taken up with nothing lost or doubled.
// It has no lock: its task supplies one.
#pragma once

#include "sdk/HostRecords.h"

#include <algorithm>
#include <optional>

namespace netaccess_p2pquorvasdk {

class ResumePoint {
public:
    /// Nothing has been received since the device was asked to play from here.
    explicit ResumePoint(std::uint32_t startSeconds = 0) : m_nStartMs(std::uint64_t{startSeconds} * 1000) {}

    /// The second from which to ask again. A device starts there or at the key frame before it, so Accept turns frames
    /// down until they have caught up.
    std::uint32_t Rewind()
    {
        m_video.catchingUp = m_audio.catchingUp = true;
        const std::uint64_t videoMs = m_video.lastMs.value_or(0);
        const std::uint64_t bothMs = std::min(videoMs, m_audio.lastMs.value_or(videoMs));
        return static_cast<std::uint32_t>(std::max(bothMs, m_nStartMs) / 1000);
    }

    /// False for a frame that was received before the last Rewind.
    bool Accept(const DataParam& frame)
    {
        Track& track = IsAudio(frame) ? m_audio : m_video;
        if (track.catchingUp && track.lastMs && frame.nTimeMs <= *track.lastMs)
            return false;
        track = {frame.nTimeMs, false};
        return true;
    }

private:
    /// Video and audio are each in order, but not with one another.
    struct Track {
        std::optional<std::uint64_t> lastMs;
        bool catchingUp = false;
    };

    std::uint64_t m_nStartMs;
    Track m_video;
    Track m_audio;
};

} // namespace netaccess_p2pquorvasdk

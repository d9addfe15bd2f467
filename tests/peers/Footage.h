// What a simulated device shows and has recorded. Every frame follows from its channel and number alone, so a test can
// work out what must arrive. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace peers {

constexpr std::uint32_t kKeyFrame = 1;
constexpr std::uint32_t kDeltaFrame = 2;
constexpr std::uint32_t kAudioFrame = 5;

/// The time stamp of live frame 0, and the start of the first recording that Recordings() makes.
constexpr std::int64_t kEpochMs = 1700000000000;

struct Frame {
    std::uint32_t type = kKeyFrame;
    std::uint32_t serial = 0;
    std::int64_t timeMs = 0;
    std::uint16_t frameRate = 25;
    std::uint8_t codec = 0;
    std::string payload;

    /// As on a media link: stream head, frame header, that many bytes of header extension, payload.
    std::string Bytes(std::size_t extension = 0) const;
};

/// Bytes that look random and differ with the seed.
std::string Pattern(std::uint64_t seed, std::size_t size);

/// Every channel of a device has the same recordings, with different pictures.
struct Recording {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    /// 1 or 2. A search for type 4 finds both.
    std::int32_t fileType = 1;
};

/// That many recordings of type 1, one right after the other from kEpochMs on.
std::vector<Recording> Recordings(std::size_t count, std::int64_t secondsEach);

struct Footage {
    std::uint16_t frameRate = 25;
    std::size_t videoBytes = 2000;
    std::size_t audioBytes = 320;
    std::uint32_t keyFrameEvery = 25;
    std::uint8_t videoCodec = 1;
    std::uint8_t audioCodec = 3;
    /// Real pictures, shown in a loop in place of patterns. Every keyFrameEvery-th must be a key frame.
    std::vector<std::string> pictures;

    /// Frame number n of a stream that began at that time. A live link counts video and audio separately, from 0.
    Frame Video(int channel, std::uint32_t n, std::int64_t beganMs = kEpochMs) const;
    Frame Audio(int channel, std::uint32_t n) const;

    /// The frames of the recording with fromMs <= timeMs < toMs: what a playback or download of that range delivers.
    std::vector<Frame> Recorded(int channel, const Recording& recording, std::int64_t fromMs, std::int64_t toMs) const;
    std::vector<Frame> Recorded(int channel, const Recording& recording) const;

    /// The number of the recording's first frame at or after the time.
    std::uint32_t FrameAt(const Recording& recording, std::int64_t timeMs) const;
};

/// Cuts an H.264 byte stream that has access unit delimiters into its pictures.
std::vector<std::string> SplitPictures(std::string_view h264);

} // namespace peers

/*
 * Builds media frames by calculation, so that a test can work out the same bytes that a simulated
 * device sends. Video and Audio stamp a frame by its number, then fill it with a pattern seeded
 * from that time, the channel and the type, unless Video has real pictures to show. Recorded turns
 * a time range into frame numbers through FrameAt and has Video make them. No state is kept
 * between calls.
 */
#include "peers/Footage.h"

#include "peers/Wire.h"
#include "runtime/Bytes.h"

#include <algorithm>
#include <cstring>

namespace peers {
namespace {

constexpr std::size_t kFrameHeaderSize = 44;
/// The header's first word counts from the end of its second.
constexpr std::size_t kUncountedSize = 8;

std::uint64_t Mix(std::uint64_t value)
{
    value = (value ^ value >> 30) * 0xBF58476D1CE4E5B9;
    value = (value ^ value >> 27) * 0x94D049BB133111EB;
    return value ^ value >> 31;
}

Frame MakeFrame(const Footage& footage, std::uint32_t type, std::uint32_t n, std::int64_t beganMs)
{
    // Counting from the start keeps rounding errors from adding up: at 30 frames a second, frames
    // 1, 2 and 3 fall at 33, 66 and 100 ms. The frame rate must not be 0.
    const std::int64_t timeMs = beganMs + std::int64_t{n} * 1000 / footage.frameRate;
    return {type, n, timeMs, footage.frameRate, type == kAudioFrame ? footage.audioCodec : footage.videoCodec, {}};
}

std::uint64_t SeedOf(const Frame& frame, int channel)
{
    // The frame types are below 8, so channel * 8 + type differs for any two pairs of channel and
    // type.
    return Mix(static_cast<std::uint64_t>(frame.timeMs)) + static_cast<std::uint64_t>(channel) * 8 + frame.type;
}

} // namespace

std::string Frame::Bytes(std::size_t extension) const
{
    // Bytes that a client must not read are not zero, except those that it reads together with the codec.
    const auto unread = [](std::size_t count) { return std::string(count, '\xEE'); };
    const std::size_t headerSize = kFrameHeaderSize + extension;

    ByteWriter out;
    out.Append(StreamHead{kMediaHead, kMediaFrame, static_cast<std::uint32_t>(headerSize + payload.size())}.Bytes());
    // Without an extension the first word is 36, although 44 bytes come before the payload.
    out.Little<std::uint32_t>(headerSize - kUncountedSize).Little<std::uint32_t>(type).Little<std::uint32_t>(serial);
    out.Append(unread(8)).Little<std::int64_t>(timeMs).Little<std::uint16_t>(frameRate).Append(unread(6));
    out.Little<std::uint32_t>(codec).Little<std::uint32_t>(payload.size()).Append(unread(extension));
    return out.Append(payload).Take();
}

std::string Pattern(std::uint64_t seed, std::size_t size)
{
    // The 8 spare bytes leave room for the last whole word: for size 10, the second copy fills
    // bytes 8 to 15.
    std::string bytes(size + 8, '\0');
    std::uint64_t state = Mix(seed);
    for (std::size_t at = 0; at < size; at += 8) {
        const std::uint64_t word = Mix(state += 0x9E3779B97F4A7C15);
        std::memcpy(bytes.data() + at, &word, 8);
    }
    bytes.resize(size);
    return bytes;
}

std::vector<Recording> Recordings(std::size_t count, std::int64_t secondsEach)
{
    std::vector<Recording> recordings;
    for (std::int64_t start = kEpochMs; recordings.size() < count; start += secondsEach * 1000)
        recordings.push_back({start, start + secondsEach * 1000, 1});
    return recordings;
}

Frame Footage::Video(int channel, std::uint32_t n, std::int64_t beganMs) const
{
    Frame frame = MakeFrame(*this, n % keyFrameEvery == 0 ? kKeyFrame : kDeltaFrame, n, beganMs);
    // The type follows n and not the picture, so the number of pictures must be a multiple of
    // keyFrameEvery. With 30 pictures and a key frame at each 25th, frame 50 would be marked as a
    // key frame but show picture 20.
    frame.payload = pictures.empty() ? Pattern(SeedOf(frame, channel), videoBytes) : pictures[n % pictures.size()];
    return frame;
}

Frame Footage::Audio(int channel, std::uint32_t n) const
{
    Frame frame = MakeFrame(*this, kAudioFrame, n, kEpochMs);
    frame.payload = Pattern(SeedOf(frame, channel), audioBytes);
    return frame;
}

std::uint32_t Footage::FrameAt(const Recording& recording, std::int64_t timeMs) const
{
    const std::int64_t offsetMs = std::clamp(timeMs, recording.startMs, recording.endMs) - recording.startMs;
    // Rounds up: at 25 frames a second, an offset of 50 ms gives 2249 / 1000 = 2, the frame at 80
    // ms, as frame 1 at 40 ms is too early.
    return static_cast<std::uint32_t>((offsetMs * frameRate + 999) / 1000);
}

std::vector<Frame> Footage::Recorded(int channel, const Recording& recording, std::int64_t fromMs,
                                     std::int64_t toMs) const
{
    std::vector<Frame> frames;
    for (std::uint32_t n = FrameAt(recording, fromMs); n < FrameAt(recording, toMs); ++n)
        frames.push_back(Video(channel, n, recording.startMs));
    return frames;
}

std::vector<Frame> Footage::Recorded(int channel, const Recording& recording) const
{
    return Recorded(channel, recording, recording.startMs, recording.endMs);
}

std::vector<std::string> SplitPictures(std::string_view h264)
{
    constexpr std::string_view kDelimiter("\0\0\0\1\x09", 5);
    std::vector<std::string> pictures;
    for (std::size_t begin = h264.find(kDelimiter); begin != std::string_view::npos;) {
        const std::size_t end = h264.find(kDelimiter, begin + 1);
        // For the last picture end is npos, and substr cuts the excess length off. Bytes before
        // the first delimiter belong to no picture.
        pictures.emplace_back(h264.substr(begin, end - begin));
        begin = end;
    }
    return pictures;
}

} // namespace peers

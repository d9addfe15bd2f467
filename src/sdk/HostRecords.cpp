#include "sdk/HostRecords.h"

#include <cstring>
#include <type_traits>

namespace netaccess_p2pquorvasdk {

namespace {

constexpr std::uint8_t kNoAudioCodec = 2;

std::uint32_t FlagsOf(std::uint32_t frameType)
{
    switch (frameType) {
    case 1:
        return kFrameKey;
    case 2:
    case 3:
    case 4:
        return kFrameDelta;
    case 5:
        return kFrameAudio;
    case 7:
        return kFrameType7;
    default:
        return 0;
    }
}

DataParam FrameOf(const MediaFrameInfo& frame, int channel, std::uint32_t flags)
{
    DataParam record = BlankFrame();
    record.nFlags = flags;
    record.nChannel = static_cast<std::uint8_t>(channel);
    if (IsAudio(record))
        record.nAudioCodec = frame.Codec();
    record.nFrameRate = frame.frameRate;
    record.nTimeMs = frame.msTimeStamp;
    record.nTimeSec = static_cast<std::uint32_t>(frame.msTimeStamp / 1000);
    record.pData = const_cast<char*>(frame.payload.data());
    record.nDataLen = static_cast<std::uint32_t>(frame.payload.size());
    return record;
}

} // namespace

bool IsSameRecord(const PlayParam& a, const PlayParam& b)
{
    static_assert(std::has_unique_object_representations_v<PlayParam>, "padding would differ between copies");
    PlayParam levelled = a;
    levelled.bAudioOpen = b.bAudioOpen;
    return std::memcmp(&levelled, &b, sizeof(b)) == 0;
}

DataParam BlankFrame()
{
    DataParam record{};
    record.nPayloadType = kPayloadH264;
    record.nAudioCodec = kNoAudioCodec;
    return record;
}

DataParam StreamFrame(const MediaFrameInfo& frame, int channel)
{
    DataParam record = FrameOf(frame, channel, FlagsOf(frame.frameType));
    if (frame.codecWord == 2 || frame.codecWord == 8)
        record.nPayloadType = kPayloadH265;
    return record;
}

DataParam IntercomFrame(const MediaFrameInfo& frame)
{
    return FrameOf(frame, kIntercomChannel, kFrameAudio);
}

} // namespace netaccess_p2pquorvasdk

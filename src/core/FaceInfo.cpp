#include "core/FaceInfo.h"

#include "platform/Clock.h"
#include "platform/File.h"
#include "runtime/Bytes.h"
#include "session/EventText.h"
#include "signalling/DebugLog.h"

#include <cinttypes>

namespace DvClient {
namespace {

constexpr int kFaceInfoHeadSize = 128;
constexpr int kBlobSizeLimit = 0x180000;
constexpr std::size_t kFacePicHeadSize = 1200;
constexpr std::size_t kFacePicReservedSize = 96;
constexpr std::size_t kFacePicDetailsSize = 1100;
constexpr std::size_t kFacePointRectSize = 16;
constexpr std::size_t kLongestPath = 255;

/// One of the four blocks that follow the head.
struct Block {
    const char* name;
    std::uint32_t length;
    /// None when the block reaches past the end of the blob.
    std::optional<std::string_view> bytes;
};

struct FaceBlob {
    Block streamFace{"stream face", 0, {}};
    Block groupFace{"group face", 0, {}};
    Block faceCapture{"face capture", 0, {}};
    Block facePoints{"face point", 0, {}};
    std::uint32_t facePositionCount = 0;
    std::uint16_t similarity = 0;
};

struct FacePic {
    /// A person's name or a face's attributes, depending on the block.
    std::string_view details;
    std::string_view jpeg;
};

/// How a picture's file is named, and what the log calls it.
struct PictureKind {
    const char* group;
    const char* role;
    const char* label;
};
constexpr PictureKind kStreamFace{"com", "capture", "compare capture"};
constexpr PictureKind kGroupFace{"com", "lib", "compare lib"};
constexpr PictureKind kFaceCapture{"cap", "capture", "only capture"};

FaceBlob SplitBlob(std::string_view bytes)
{
    ByteReader reader(bytes);
    ByteReader head(reader.Take(kFaceInfoHeadSize));
    FaceBlob blob;
    for (Block* block : {&blob.streamFace, &blob.groupFace, &blob.faceCapture, &blob.facePoints}) {
        block->length = head.Little<std::uint32_t>();
        if (const std::string_view taken = reader.Take(block->length); reader.Ok())
            block->bytes = taken;
    }
    blob.facePositionCount = head.Little<std::uint32_t>();
    blob.similarity = head.Little<std::uint16_t>();
    LOG_DEBUG("dwStreamFaceLen: %u, dwGroupFaceLen: %u, dwFaceCaptureLen: %u, dwFacePoinLen: %u, "
              "dwFacePositionCnt: %u, usSimilarity: %u",
              blob.streamFace.length, blob.groupFace.length, blob.faceCapture.length, blob.facePoints.length,
              blob.facePositionCount, blob.similarity);
    return blob;
}

std::nullopt_t SkipMalformed(const Block& block)
{
    LOG_ERROR("malformed %s block of %u bytes!", block.name, block.length);
    return std::nullopt;
}

/// None for a malformed block, and for one without a picture.
std::optional<FacePic> ReadFacePic(const Block& block)
{
    ByteReader reader(block.bytes.value_or(""));
    const auto jpegLength = reader.Little<std::uint32_t>();
    reader.Skip(kFacePicReservedSize);
    const FacePic pic{reader.Take(kFacePicDetailsSize), reader.Take(jpegLength)};
    if (!reader.Ok())
        return SkipMalformed(block);
    return pic.jpeg.empty() ? std::nullopt : std::optional(pic);
}

/// As ReadFacePic, with the details cut to the person's name.
std::optional<FacePic> ReadNamedFacePic(const Block& block)
{
    const std::optional<FacePic> pic = ReadFacePic(block);
    if (!pic)
        return std::nullopt;
    const std::size_t nameLength = pic->details.find('\0');
    if (nameLength == std::string_view::npos)
        return SkipMalformed(block);
    return FacePic{pic->details.substr(0, nameLength), pic->jpeg};
}

/// One member for each name, from the reader's next 32-bit values.
void AddValues(EventText& event, std::initializer_list<const char*> names, ByteReader& values)
{
    for (const char* name : names)
        event.Add(name, values.Little<std::int32_t>());
}

/// The name of a picture's file, without the directory. The events name the files the same way.
std::string PictureName(const PictureKind& kind, const char* deviceId, int channel, std::int64_t timeMs)
{
    return Format("%s_%d_%" PRId64 "_%s_%s.jpg", deviceId, channel, timeMs, kind.group, kind.role);
}

std::string BuildFaceCompareResultString(const char* deviceId, int channel, std::int64_t timeMs, std::string_view name,
                                         std::int8_t similarity)
{
    EventText event;
    event.Add("type", "face_compare_result");
    event.Add("compare_lib_pic_name", PictureName(kGroupFace, deviceId, channel, timeMs));
    event.Add("compare_cap_pic_name", PictureName(kStreamFace, deviceId, channel, timeMs));
    event.Add("device_id", deviceId).Add("channel_id", channel).Add("name", name);
    return event.Add("similarity", similarity).Finish();
}

/// The attributes are the seven 32-bit values as the blob holds them.
std::string BuildFaceCaptureAttrString(const char* deviceId, int channel, std::int64_t timeMs,
                                       std::string_view attributes)
{
    ByteReader values(attributes);
    EventText event;
    event.Add("type", "face_capture_attr")
        .Add("capture_pic_name", PictureName(kFaceCapture, deviceId, channel, timeMs));
    event.Add("device_id", deviceId).Add("channel_id", channel);
    AddValues(event, {"age", "sex", "eyeocc", "mouthocc", "headwear", "noseocc", "beard"}, values);
    return event.Finish();
}

/// The rectangles are count records of four 32-bit values as the blob holds them.
std::string BuildFaceFrameworkPointString(const char* deviceId, int channel, std::string_view rectangles,
                                          std::uint32_t count)
{
    EventText event("face_framework_point", deviceId);
    event.Add("channel_id", channel).BeginArray("face_points_info");
    ByteReader corners(rectangles);
    for (std::uint32_t index = 0; index < count; ++index) {
        AddValues(event.BeginElement(), {"leftTopX", "leftTopY", "rightBotX", "rightBotY"}, corners);
        event.EndObject();
    }
    return event.EndArray().Finish();
}

/// What the files and events of one blob have in common.
struct Recognition {
    const char* deviceId;
    int channel;
    const char* picPath;
    std::int64_t timeMs;
    const FaceEventSink& report;

    /// Whether the picture is in its file now.
    bool Write(const PictureKind& kind, const std::optional<FacePic>& pic) const;

    void ReportComparison(const FaceBlob& blob) const;
    void ReportCapture(const Block& block) const;
    void ReportRectangles(const Block& block, std::uint32_t count) const;
};

bool Recognition::Write(const PictureKind& kind, const std::optional<FacePic>& pic) const
{
    if (!pic)
        return false;
    const std::string name = PictureName(kind, deviceId, channel, timeMs);
    const std::string path = picPath + name;
    if (name.find_first_of("/\\") != std::string::npos || path.size() > kLongestPath) {
        LOG_ERROR("no file can be named %s!", path.c_str());
        return false;
    }
    switch (WriteWholeFile(path, pic->jpeg)) {
    case WriteOutcome::Written:
        return true;
    case WriteOutcome::OpenFailed:
        LOG_ERROR("open %s failed!", path.c_str());
        break;
    case WriteOutcome::WriteFailed:
        LOG_ERROR("write %s %s failed!", kind.label, path.c_str());
        break;
    }
    return false;
}

void Recognition::ReportComparison(const FaceBlob& blob) const
{
    const bool seenWritten = Write(kStreamFace, ReadFacePic(blob.streamFace));
    const std::optional<FacePic> known = ReadNamedFacePic(blob.groupFace);
    const bool knownWritten = Write(kGroupFace, known);
    if (seenWritten && knownWritten)
        report(BuildFaceCompareResultString(deviceId, channel, timeMs, known->details,
                                            static_cast<std::int8_t>(blob.similarity)));
}

void Recognition::ReportCapture(const Block& block) const
{
    const std::optional<FacePic> pic = ReadFacePic(block);
    if (Write(kFaceCapture, pic))
        report(BuildFaceCaptureAttrString(deviceId, channel, timeMs, pic->details));
}

void Recognition::ReportRectangles(const Block& block, std::uint32_t count) const
{
    if (!block.bytes || count > block.length / kFacePointRectSize) {
        SkipMalformed(block);
        return;
    }
    report(BuildFaceFrameworkPointString(deviceId, channel, *block.bytes, count));
}

} // namespace

void ParseFaceInfo(const char* deviceId, int channel, const char* picPath, const char* data, int dataLen,
                   const FaceEventSink& report)
{
    const Recognition recognition{deviceId, channel, picPath, GetTimeMs(), report};
    if (!picPath) {
        LOG_ERROR("picPath: %s is NULL", "(null)");
        return;
    }
    if (dataLen <= kFaceInfoHeadSize || dataLen >= kBlobSizeLimit) {
        LOG_ERROR("Warning! nDataLen: %d", dataLen);
        return;
    }
    if (!deviceId || !data) {
        LOG_ERROR("no device id or no data!");
        return;
    }

    const FaceBlob blob = SplitBlob({data, static_cast<std::size_t>(dataLen)});
    if (blob.streamFace.length > kFacePicHeadSize && blob.groupFace.length > kFacePicHeadSize)
        recognition.ReportComparison(blob);
    if (blob.faceCapture.length > kFacePicHeadSize)
        recognition.ReportCapture(blob.faceCapture);
    if (blob.facePoints.length >= kFacePointRectSize && blob.facePositionCount > 0)
        recognition.ReportRectangles(blob.facePoints, blob.facePositionCount);
}

} // namespace DvClient

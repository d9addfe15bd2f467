// Takes apart the blob in which a device reports a face recognition. Runs on the caller's thread and keeps nothing.
#pragma once

#include <functional>
#include <string>

namespace DvClient {

/// Takes one event text.
using FaceEventSink = std::function<void(const std::string& json)>;

/// Writes the blob's pictures as JPEG files, with picPath put in front of each name as it stands, and reports
/// "face_compare_result", "face_capture_attr" and "face_framework_point", in this order, as far as the blob holds them.
/// A block that is malformed, or whose picture cannot be written, is skipped with its event. Any pointer may be null.
void ParseFaceInfo(const char* deviceId, int channel, const char* picPath, const char* data, int dataLen,
                   const FaceEventSink& report);

} // namespace DvClient

// Names for the numbers in the host records and callbacks. Include <P2PQuorvaSdk/VantriProAccess.h>.
#pragma once

#include <cstdint>

namespace netaccess_p2pquorvasdk {

/// What the status callback receives.
enum StatusCode : int {
    /// The device accepted a live or recorded stream, or its first frame arrived. kStatusPlaying follows at once.
    /// The pair comes again whenever the stream is opened anew.
    kStatusConnected = 1,
    kStatusPlaying = 9,
    /// A watched live stream is lost: at a round of its watchdog, 15 s after its last frame or the round before, the
    /// last opening has brought no frame since (the device did not answer it, refused it, ended it, or accepted it and
    /// sent nothing), or the new opening cannot be sent. Comes at most once a round, for as long as this goes on, and
    /// kStatusConnected and kStatusPlaying tell of its return. For a playback or download: the device refused the
    /// request for it, or, at a round of asking again after 30 s of silence, the request before brought no frame
    /// (unanswered, failed, or gone with the device's session) or the new one cannot be sent; at most once a request
    /// or round, and kStatusConnected and kStatusPlaying tell of its return. The library keeps trying until the stream
    /// is stopped.
    kStatusStreamLost = 10,
    /// The last frame of a recorded file has been delivered.
    kStatusFileEnd = 19,
    kStatusIntercomAccepted = 20,
    kStatusIntercomBusy = 21, ///< Another client is talking to the recorder.
    kStatusIntercomUnsupported = 22,
    /// Refused, or an accepted intercom has ended: the recorder closed it, or the session with the device was lost.
    kStatusIntercomFailed = 23,
    /// No answer within 30 s, or the session with the device was lost before the answer came.
    kStatusIntercomTimeout = 24,
};

/// What VantriProAccess::GetSessionStatus returns, besides -1.
enum SessionCode : int {
    kSessionOk = 0,
    kSessionDeviceNotFound = 400, ///< The cloud does not know the device, or it is offline.
    kSessionTimeout = 401,
    kSessionRefusedWithResult6 = 402,
    kSessionRefusedWithResult2 = 403,
    kSessionRefused = 404, ///< Any other refusal, or an answer that cannot be read.
    kSessionReset = 405,   ///< The device ended the session.
    kSessionStreamInfoTimeout = 410,
    kSessionStreamInfoFailed = 411,
};

/// The bits of __tagNewP2PDataParam::nFlags. Compare `nFlags & mask` with the values that follow the mask.
enum FrameFlag : std::uint32_t {
    kFrameMediaMask = 0x03,
    kFrameVideo = 0,
    kFrameAudio = 1,

    kFrameKindMask = 0x7C,
    kFrameKey = 1 << 2,
    kFrameDelta = 2 << 2, ///< A video frame that depends on others.
    kFrameType7 = 4 << 2, ///< A video frame of the device's frame type 7.

    /// Not a frame: the download is complete.
    kFrameEndOfDownload = 0x80000000,
};

/// __tagNewP2PDataParam::nPayloadType.
enum PayloadType : std::uint8_t {
    kPayloadH264 = 96, ///< Also what every frame of another codec carries.
    kPayloadH265 = 150,
};

/// __tagNewP2PDataParam::nChannel of a recorder's intercom audio.
constexpr int kIntercomChannel = 255;

/// __tagNewP2pPtzParam::nAction.
enum PtzAction : std::int32_t {
    kPtzStart = 1,
    kPtzStop = 2,
};

/// __tagNewP2pPtzParam::nDirection. A device receives the number of a movement (1 to 12) and decides what it means.
/// The names give the usual order: eight directions, then zoom and focus.
enum PtzDirection : std::int32_t {
    kPtzZoomIn = 7,
    kPtzZoomOut = 8,
    kPtzFocusNear = 9,
    kPtzFocusFar = 10,
    kPtzUp = 13,
    kPtzDown = 14,
    kPtzLeft = 15,
    kPtzRight = 16,
    kPtzUpLeft = 17,
    kPtzUpRight = 18,
    kPtzDownLeft = 19,
    kPtzDownRight = 20,
};

/// The nFileType of searches, recordings and playback requests. The device decides what the two types hold.
enum FileType : std::int32_t {
    kFileType1 = 1,
    kFileType2 = 2,
    kFileTypeAny = 4, ///< In a request, every other value means this too.
};

/// The argument of VantriProAccess::PlaybackSpeed.
enum PlaySpeed : int {
    kSpeedNormal = 0,
    kSpeedDouble = 1,
};

/// The nDevClass of a device found on the local network.
enum DeviceClass : std::int32_t {
    kDeviceCamera = 0,
    kDeviceRecorder = 1,
};

} // namespace netaccess_p2pquorvasdk

// How the client core and the device sessions report upwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One media frame: the fields of the device's frame header, and views into the connection's receive buffer that are
/// valid only during the handler call.
struct MediaFrameInfo {
    std::uint32_t frameType = 0; ///< 1 to 4 and 7 are video (1 a key frame), 5 is audio.
    std::uint32_t frameSerailNum = 0;
    std::uint64_t msTimeStamp = 0; ///< For a recording, the position in it.
    std::uint16_t frameRate = 0;
    std::uint32_t codecWord = 0; ///< The four header bytes that begin with the codec's number, little-endian.
    std::string_view payload;
    std::string_view body; ///< The whole frame as received, header included.

    /// The device's number for the codec.
    std::uint8_t Codec() const { return static_cast<std::uint8_t>(codecWord); }
};

namespace DvClient {

/// A media result: "not taken". The stream is held back and the same frame is offered again shortly, until the result
/// is another. Every other result means that the frame is done with.
constexpr int kMediaBusy = 1;
/// A media result: the frame could not be kept. The stream ends as on a broken link, so that nothing after the frame
/// is taken as if it followed on.
constexpr int kMediaLost = 2;

/// Implemented by the core's user, who keeps it alive until the interface object is destroyed.
///
/// The four push calls come on "ClientCore" (the face events on the thread that called ParseFaceInfo) and must not
/// wait for a thread that is calling the core. They may call any operation of the interface except its destruction.
class CallbackHandler {
public:
    /// A live, playback or talk-back frame.
    virtual int LocalPushMediaOpt(const MediaFrameInfo* frame, const char* deviceId, int channel) = 0;

    /// One result or event, as JSON text.
    virtual void LocalPushMessageOpt(const std::string& message) = 0;

    /// The same two for record downloads.
    virtual int LocalPushDownloadMediaOpt(const MediaFrameInfo* frame, const char* deviceId, int channel) = 0;
    virtual void LocalPushDownloadMessageOpt(const std::string& message) = 0;

    /// Appends this host's IPv4 addresses and returns 0, or returns another value when it does not know them.
    /// Called inside SdkInit and on "ClientCore".
    virtual int GetLocalHostIP(std::vector<std::string>& /*addrs*/) { return -1; }

protected:
    ~CallbackHandler() = default;
};

} // namespace DvClient

// The numbered messages between a session and its device, and the payloads of the device's answers, for the simulated
// device and for tests that script it. Any thread.
#pragma once

#include "peers/Footage.h"
#include "peers/Wire.h"

namespace peers {

// An answer that has no name here is its request's number plus one.
constexpr std::uint32_t kNatInfo = 0x2001;
constexpr std::uint32_t kPunchAgain = 0x2004;
constexpr std::uint32_t kBuildSession = 0x2010;
constexpr std::uint32_t kDestroySession = 0x2014;
constexpr std::uint32_t kOpenStream = 0x2018;
constexpr std::uint32_t kJoinRelay = 0x2019;
constexpr std::uint32_t kStreamInfo = 0x201E;
constexpr std::uint32_t kPlayLive = 0x2020;
constexpr std::uint32_t kPlayAudio = 0x2024;
constexpr std::uint32_t kStopLive = 0x2028;
constexpr std::uint32_t kStopAudio = 0x202C;
constexpr std::uint32_t kOpenTalk = 0x2030;
constexpr std::uint32_t kCloseTalk = 0x2034;
constexpr std::uint32_t kSearchRecords = 0x2038;
constexpr std::uint32_t kPlayRecord = 0x203C;
constexpr std::uint32_t kContinueRecord = 0x203E;
constexpr std::uint32_t kDownloadRecord = 0x2040;
constexpr std::uint32_t kStopDownload = 0x2042;
constexpr std::uint32_t kFileEnd = 0x2046;
constexpr std::uint32_t kStopRecord = 0x2048;
constexpr std::uint32_t kSetParam = 0x204C;
constexpr std::uint32_t kGetParam = 0x2050;
constexpr std::uint32_t kPtz = 0x205C;
constexpr std::uint32_t kUpdate = 0x2060;
constexpr std::uint32_t kUpnpMapping = 0x206A;
constexpr std::uint32_t kChangeSpeed = 0x2072;
constexpr std::uint32_t kPauseRecord = 0x2074;
constexpr std::uint32_t kResumeRecord = 0x2075;
constexpr std::uint32_t kUploadFaces = 0x2080;
constexpr std::uint32_t kFaceMode = 0x2086;
constexpr std::uint32_t kGetMainMenu = 0x2090;
constexpr std::uint32_t kGetChildMenu = 0x2092;
constexpr std::uint32_t kSetChildParam = 0x2094;
constexpr std::uint32_t kGetChildParam = 0x2096;
constexpr std::uint32_t kGetThirdMenu = 0x2098;
constexpr std::uint32_t kSetThirdParam = 0x209A;
constexpr std::uint32_t kGetThirdParam = 0x209C;
constexpr std::uint32_t kOpenRecorderTalk = 0x20A2;
constexpr std::uint32_t kCloseRecorderTalk = 0x20A4;
constexpr std::uint32_t kRelayProgress = 0x20FF;
constexpr std::uint32_t kGenericAnswer = 0x2100;

/// The channel of a talk with the recorder itself.
constexpr int kRecorderChannel = 255;

/// The way by which a client's messages come.
enum class Road { Local = 1, Cloud = 2 };

/// One message that a device received.
struct DeviceMessage : Transmit {
    Road road = Road::Cloud;
    /// The payload's fields, when it is a Tars record.
    Record record;

    /// A JSON payload without its closing NUL.
    std::string Json() const { return payload.substr(0, payload.find('\0')); }
};

/// Whether a request of this number is one for parameters or menus.
bool CarriesJson(std::uint32_t number);

/// Checks the payload against what the message's number calls for, and fills in the record. Throws Malformed.
void ReadPayload(DeviceMessage& message);

std::string GenericAnswer(std::int32_t result);
/// 0 and 4 accept, 5 says that the device has reset its session.
std::string BuildAnswer(std::int32_t result);
std::string StreamInfoAnswer(int channel, int streamMask);

struct LiveAnswerEntry {
    int channel = 0;
    /// The stream that was opened, or a negative refusal.
    int result = 0;
    int streamMask = 7;
    bool highPpd = false;
};
std::string LiveAnswer(const std::vector<LiveAnswerEntry>& entries);

std::string SearchPage(std::size_t total, const std::vector<Recording>& page);
std::string RelayAnswer(std::int32_t result);
std::string RelayProgress(std::int32_t result);
std::string FileEnd(int channel, bool download);
std::string UpnpMapping(std::uint32_t ip, std::uint16_t port);
/// The text with its closing NUL.
std::string JsonPayload(std::string_view json);

} // namespace peers

// The JSON command of each host request. Texts from the host are escaped and never cut. Any thread.
//
// A settings command reaches the device as a whole, so the order of its members is part of the protocol.
#pragma once

#include "sdk/HostRecords.h"

namespace netaccess_p2pquorvasdk {

/// A stretch of recording, in seconds.
struct RecordRange {
    int nFileType = kFileTypeAny;
    std::uint32_t nStartTime = 0;
    std::uint32_t nEndTime = 0;
};

namespace Commands {

/// Starts the build of a session that is not built. A built session refuses it, and the device never sees it.
std::string BuildSession(const PlayParam& play);

std::string GetStreamInfo(const PlayParam& play);
std::string PlayLiveVideo(const PlayParam& play);
std::string StopLiveVideo(const PlayParam& play);
std::string PlayLiveAudio(const PlayParam& play);
std::string StopLiveAudio(const PlayParam& play);

/// Empty for an action or a direction that devices do not know.
std::string Ptz(const PlayParam& play, const __tagNewP2pPtzParam& ptz);

std::string StartTalk(const PlayParam& play);
std::string StopTalk(const PlayParam& play);
std::string StartIntercom(const PlayParam& play);
std::string StopIntercom(const PlayParam& play);

std::string SearchRecord(const PlayParam& play, const RecordRange& range);
std::string PlayRecord(const PlayParam& play, const RecordRange& range);
std::string SeekRecord(const PlayParam& play, const RecordRange& range);
std::string StopRecord(const PlayParam& play);
std::string PauseRecord(const PlayParam& play, bool pause);
std::string PlaySpeed(const PlayParam& play, int speed);

std::string GetChannelParam(const PlayParam& play);
std::string GetDeviceInfo(const PlayParam& play);

std::string SyncTime(const PlayParam& play, std::uint64_t timeStamp);
std::string SetMotionDetection(const PlayParam& play, bool on);
std::string SetChannelName(const PlayParam& play, std::string_view name);
std::string SetFrameRate(const PlayParam& play, int stream, int rate);
std::string SetResolution(const PlayParam& play, int stream, int resolution);
std::string SetCodeType(const PlayParam& play, int codeType);
std::string SetH265(const PlayParam& play, bool open, bool enable);
std::string FormatDisk(const PlayParam& play, int diskPort);
std::string Restart(const PlayParam& play);
std::string FactoryReset(const PlayParam& play);
std::string SetMotionRecording(const PlayParam& play, bool on);
std::string SetSceneMode(const PlayParam& play, int sceneMode);

} // namespace Commands

} // namespace netaccess_p2pquorvasdk

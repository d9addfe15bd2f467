// The JSON texts in which results and events go up to DvClient::CallbackHandler: one compact object each, with its
// members in a fixed order. The builders only format. Any thread.
#pragma once

#include "session/nat/ConnType.h"

#include <rapidjson/fwd.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct NetInfo;

/// The members that name a settings menu in commands and events, from the top down.
constexpr std::array<const char*, 3> kMenuLevels{"main_menu", "child_menu", "third_menu"};

std::string BuildLoginString(int code, int percent);
std::string BuildSessionStatusString(std::string_view id, int code);
std::string BuildP2pStatusString(std::string_view id, ConnType connType, int code);
std::string BuildNatInfoString(std::string_view id, const NetInfo& appNetInfo, const NetInfo& devNetInfo);

std::string BuildStreamInfoString(std::string_view id, int channel, int code, std::uint8_t hd, std::uint8_t bd,
                                  std::uint8_t fluent);

/// "live_playing_percent" as the device's answer yields it.
std::string BuildLivePlayResultString(std::string_view id, int channel, int stream, int code, int devLiveplayCode,
                                      int percent, ConnType connType, std::uint8_t hd, std::uint8_t bd,
                                      std::uint8_t fluent, std::uint8_t high);

/// How far a stream has come, or with which code it ended.
using StreamEventBuilder = std::string (*)(std::string_view id, int channel, int stream, int code, int percent,
                                           ConnType connType);
std::string BuildLivePlayingPercentString(std::string_view id, int channel, int stream, int code, int percent,
                                          ConnType connType);
std::string BuildRecordPlayingPercentString(std::string_view id, int channel, int stream, int code, int percent,
                                            ConnType connType);
std::string BuildDownloadRecordFileString(std::string_view id, int channel, int stream, int code, int percent,
                                          ConnType connType);

/// The outcome of a command on one channel.
using StatusEventBuilder = std::string (*)(std::string_view id, int channel, int code);
std::string BuildLiveAudioStatusString(std::string_view id, int channel, int code);
std::string BuildPtzStatusString(std::string_view id, int channel, int code);
std::string BuildDevUpdateString(std::string_view id, int channel, int code);
std::string BuildPauseRecordString(std::string_view id, int channel, int code);
std::string BuildResumeRecordString(std::string_view id, int channel, int code);
std::string BuildVariableRecordString(std::string_view id, int channel, int code);
std::string BuildSwitchFaceModeString(std::string_view id, int channel, int code);
std::string BuildVoiceTalkStatusString(std::string_view id, int channel, int code, bool nvrFlag);

/// The data is the array of records, or null.
std::string BuildRecordSearchString(std::string_view id, int channel, int stream, int code,
                                    const rapidjson::Value& data);
std::string BuildFileEndString(std::string_view id, int channel);
std::string BuildUploadFaceLibString(std::string_view id, int code);

// When the data is the text of a JSON object, these append their members to it. Otherwise they write them alone.
std::string BuildGetParamString(std::string_view id, int channel, int code, std::string_view data);
std::string BuildSetParamString(std::string_view id, int channel, int code, std::string_view data);
std::string BuildGetMainMenuBarString(std::string_view id, int code, std::string_view data);
std::string BuildGetChildMenuBarString(std::string_view id, std::string_view mainMenu, int code, std::string_view data);
std::string BuildGetChildMenuParamString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                         int channel, int code, std::string_view data);
std::string BuildSetChildMenuParamString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                         int channel, int code, std::string_view data);
std::string BuildGetThirdMenuBarString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                       int code, std::string_view data);
std::string BuildGetThirdMenuParamString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                         std::string_view thirdMenu, int code, std::string_view data);
std::string BuildSetThirdMenuParamString(std::string_view id, std::string_view mainMenu, std::string_view childMenu,
                                         std::string_view thirdMenu, int code, std::string_view data);

// The Tars records of device messages. Those that a session sends have writeTo, those that it receives readFrom.
// A record is named after its message number, or after its shape when several messages share it. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace tars {
class TarsInputStream;
class TarsOutputStream;
} // namespace tars

/// Build the session.
struct R2010 {
    std::uint32_t ownLoginId = 0;
    std::string userName;
    std::string deviceId;
    std::string devUserName;
    std::string devPasswd;
    std::string gatewayAddr;
    int gatewayPort = 0;
    int clientRole = 0;
    std::uint32_t pwdEncrypt = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// The session goes away.
struct R2014 {
    std::uint32_t userLoginId = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// Join the relay.
struct R2019 {
    int channel = 0;
    std::uint32_t relayIp = 0;
    std::uint16_t relayPort = 0;
    int nSessionId = 0;
    int nSockFd = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// Whether the device joined the relay: 0 when it did.
struct R201A {
    int result = 0;

    void readFrom(tars::TarsInputStream& is);
};

/// The streams that a channel offers.
struct R201F {
    std::uint32_t streamMask = 0;

    void readFrom(tars::TarsInputStream& is);
};

/// Play live video.
struct R2020 {
    int channelNum = 0;
    std::string entries;
    int smartPlay = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// The device's verdict on each channel of an R2020.
struct R2021 {
    std::uint32_t channelNum = 0;
    std::string entries;

    void readFrom(tars::TarsInputStream& is);
};

/// Play live audio. Unlike RChannel it leaves out channel 0.
struct R2024 {
    int channel = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// Stop live video.
struct R2028 {
    int channelNum = 0;
    std::string entries;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// Search recordings.
struct R2038 {
    int channel = 0;
    int timeZone = 0;
    std::uint64_t startTime = 0;
    std::uint64_t endTime = 0;
    std::uint32_t fileType = 0;
    int streamId = 0;
    int downloadFlag = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// One page of a search. An empty byte list is never written, so a page without records may lack it.
struct R2039 {
    std::uint32_t total = 0;
    std::uint32_t count = 0;
    std::string records;

    void readFrom(tars::TarsInputStream& is);
};

/// A playback or download was accepted.
struct R203D {
    std::uint32_t channel = 0;

    void readFrom(tars::TarsInputStream& is);
};

/// Send the next stretch of a recording.
struct R203E {
    int channel = 0;
    int streamId = 0;
    /// 1 for a download.
    int kind = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// A recording has been sent to its end.
struct R2046 {
    int channel = 0;
    int nDownRecordFlag = 0;

    void readFrom(tars::TarsInputStream& is);
};

/// Where to fetch a firmware update.
struct R2060 {
    int channel = 0;
    std::string url;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// The port that the device has mapped on its router.
struct R206A {
    bool bIsPrepared = false;
    std::uint32_t nAddr = 0;
    std::uint32_t nPort = 0;

    void readFrom(tars::TarsInputStream& is);
};

/// The generic answer.
struct R2100 {
    int resultCode = 0;

    void readFrom(tars::TarsInputStream& is);
};

struct RChannel {
    int channel = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// A channel and one value: a PTZ action, a playback speed or a face mode.
struct RPair {
    int channel = 0;
    int value = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// A channel and its stream id.
using RStream = RPair;

/// Open talk. The audio values are the host's and the device's business.
struct RTalk {
    int channel = 0;
    int sampleRate = 0;
    int encodeType = 0;
    int audioChannelNum = 0;
    int bitWidth = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// Play, move within or download a recording.
struct RRecord {
    int channel = 0;
    int timeZone = 0;
    std::uint64_t startTime = 0;
    std::uint64_t endTime = 0;
    std::uint32_t duration = 0;
    /// As the command gives it; writeTo moves it into the upper half of its field.
    std::uint32_t fileType = 0;
    int streamId = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// Pause or resume a recording.
struct RPause {
    int channel = 0;
    int streamId = 0;
    int downloadFlag = 0;

    void writeTo(tars::TarsOutputStream& os) const;
};

// The Tars records of the signalling links. Inside a payload each travels as a nested record at tag 0
// (tars::Encode, tars::Decode). Plain values, for any thread.
#pragma once

#include "signalling/tars/TarsInputStream.h"
#include "signalling/tars/TarsOutputStream.h"

/// Router types.
constexpr std::uint16_t kRouterLocal = 0; ///< Everything sent on a local-network link.
constexpr std::uint16_t kRouterRequest = 0x101;
constexpr std::uint16_t kRouterResponse = 0x102;
constexpr std::uint16_t kRouterServerClose = 0x120;
constexpr std::uint16_t kRouterTransmit = 0x201; ///< On a local-network link it is the command of a TransMessage.
constexpr std::uint16_t kRouterTransmitAck = 0x202;

/// Router commands.
constexpr std::uint16_t kRouterHeartbeat = 2;
constexpr std::uint16_t kRouterLoginReq = 0x1005;
constexpr std::uint16_t kRouterLoginResp = 0x1006;
constexpr std::uint16_t kRouterDeviceInfoReq = 0x1007;
constexpr std::uint16_t kRouterDeviceInfoResp = 0x1008;

/// Wraps everything on the gateway and local-network links. One without a payload can be written but not read.
struct RouterMsg {
    std::uint16_t type = 0;
    std::uint16_t command = 0;
    std::string payload;

    void writeTo(tars::TarsOutputStream& os) const;
    void readFrom(tars::TarsInputStream& is);
};

/// One message to or from a device.
struct TransMessage {
    std::int32_t seq = 0;
    std::uint32_t nCmdId = 0; ///< The device message number.
    std::uint32_t senderId = 0;
    std::uint32_t receiverId = 0;
    std::string deviceId;
    /// These four are the session's, and mean something only to the gateway and the device.
    std::uint32_t value6 = 0;
    std::string text7;
    std::uint32_t value8 = 0;
    std::uint32_t value9 = 0;
    std::string payload;

    void writeTo(tars::TarsOutputStream& os) const;
    void readFrom(tars::TarsInputStream& is);
};

/// The login at the gateway.
struct LoginReq {
    std::string userName;
    std::int32_t clientRole = 0;
    std::string sdkVersion;
    std::string hardwareVersion;
    std::string firmwareVersion;
    std::string text6;

    void writeTo(tars::TarsOutputStream& os) const;
};

/// The answer to a login, from the gateway or from a device on the local network.
struct LoginResp {
    static constexpr std::uint32_t kOnline = 1;

    std::uint32_t loginId = 0;
    std::uint32_t online_status = 0;
    std::uint32_t trans_port = 0;

    void readFrom(tars::TarsInputStream& is);
};

/// The gateway's word on a transmit message.
struct TransAck {
    std::uint32_t deviceLoginId = 0;

    void readFrom(tars::TarsInputStream& is);
};

/// A device's answer to the request that builds a session.
struct SessionResp {
    static constexpr std::uint32_t kCmdId = 0x2011;
    static constexpr std::int32_t kSessionReset = 5;

    std::int32_t result = 0;
    std::string text2;
    std::uint32_t number3 = 0;
    std::string text4;

    void readFrom(tars::TarsInputStream& is);
};

/// The region server's answer. The request carries an empty one.
struct UserServiceAddr {
    std::string gatewayAddr;
    std::uint32_t gatewayPort = 0;
    std::string mappingAddr;
    std::uint32_t mappingPort = 0;
    std::string relayAddr;
    std::uint32_t relayPort = 0;

    void writeTo(tars::TarsOutputStream& os) const;
    void readFrom(tars::TarsInputStream& is);
};

/// Asks the gateway how a device is reached.
struct DeviceInfoReq {
    std::string deviceId;
    std::int32_t value2 = 0;
    std::int32_t value3 = 1;

    void writeTo(tars::TarsOutputStream& os) const;
};

struct DeviceInfoResp {
    /// The only gate type that is understood: the device is reached through the gateway.
    static constexpr std::uint32_t kGateCloud = 1;

    std::string text1;
    std::uint32_t deviceLoginId = 0;
    std::string text3;        ///< Goes back as TransMessage::text7.
    std::uint32_t value4 = 0; ///< Goes back as TransMessage::value8.
    std::uint32_t value5 = 0;
    std::uint32_t gateType = 0;
    std::string sdkVersion;

    void readFrom(tars::TarsInputStream& is);
};

// Why a signalling link failed, as the "code" of the "login" event tells it.
#pragma once

enum LinkCode {
    kRegionUnresolved = 100,
    kRegionNotConnected = 101,
    kRegionClosed = 102,
    kRegionProtocolError = 103,
    kRegionBroken = 104,

    kGatewayNotConnected = 151,
    kGatewayClosed = 152,
    /// A message that does not decode, or a refused login, on the gateway link or on a local-network link.
    kLinkProtocolError = 153,
    kGatewayBrokenBeforeLogin = 154,
    kGatewayBroken = 155,
    kGatewayNoLoginInfo = 156,

    kLocalNotConnected = 200,
    kLocalClosed = 201,
    kLocalBadLength = 203,
    kLocalBrokenBeforeLogin = 204,
    kLocalBroken = 205,
};

// The routes that a media stream can take.
#pragma once

/// The numbers are the "connType" of events.
enum class ConnType : int {
    /// No route has been chosen.
    None = 0,
    /// TCP to the device's local-network address.
    LocalTcp = 1,
    /// TCP to the port that the device has mapped on its router.
    UpnpTcp = 3,
    /// Reliable UDP over the punched path.
    Udt = 4,
    /// TCP through the relay server.
    Relay = 6,
};

// A UDP socket on which the detector waits for STUN answers. Belongs to its Ground.
#pragma once

#include "runtime/LoopEvents.h"
#include "runtime/stun/StunMessage.h"

/// A non-blocking UDP socket bound to the address, or to all addresses for 0 and 127.0.0.1; none when that fails.
/// Port 0 lets the system choose and receives its choice.
UniqueSocket StunOpenUdp(std::uint32_t ip, std::uint16_t& port);

/// A non-blocking UDP socket that gets its port at the first send; none when there is no socket to be had.
UniqueSocket StunOpenUnboundUdp();

/// Listens from construction to destruction, which also closes the socket. A callback may destroy it.
class StunSocket {
public:
    /// onSilence runs whenever 300 ms have passed without a datagram: the time to send again.
    StunSocket(GroundMs* ground, UniqueSocket sock, std::function<void(const StunMessage&)> onMessage,
               std::function<void()> onSilence);

    MsSocket Get() const { return m_sock.Get(); }

private:
    std::optional<StunMessage> Receive();

    UniqueSocket m_sock;
    ReadEvent m_readEvent;
    Timer m_silenceTimer;
};

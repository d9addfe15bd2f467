// What a connection's sender and receiver are attached to. Belongs to the connection's thread.
#pragma once

#include "runtime/sct/SctPacket.h"

/// What the handshake has settled.
struct SctTerms {
    SctSeq initialSeq = 0; ///< The same in both directions.
    int mss = 0;
    int peerFlowWindow = 0;
    int sendPackets = 0; ///< The sender takes no further message while it holds this many packets.
    int recvPackets = 0;
};

/// No call may destroy the sender or the receiver that makes it.
class SctCarrier {
public:
    /// Addresses a packet to the peer and sends it. It may get lost.
    virtual void SendPacket(SctHeader header, std::string_view body) = 0;
    /// A message has been acknowledged, so the sender may have room for more.
    virtual void SctOutputDrain() = 0;
    /// The receiver has more data in order.
    virtual void SocketGotData() = 0;

protected:
    ~SctCarrier() = default;
};

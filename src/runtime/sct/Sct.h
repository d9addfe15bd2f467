// The reliable transport: byte streams over UDP. One UDP socket carries any number of connections, a listener, and
// foreign datagrams (STUN, hole punching), which go to a hook. Most users reach it through ClientMs and ServerMs.
//
// Any thread may call these functions; their work and every callback run on the Ground of the port. A callback may
// close its connection or its listener. A UDP socket that an open has accepted belongs to the transport, which closes
// it once the port no longer listens and its last connection has been freed, or when the Ground ends.
#pragma once

#include "runtime/ClientMs.h"

#include <string_view>

class SctPort;
class SctSock;

/// Gets, byte for byte, each datagram that is not a packet of the transport. The bytes last as long as the call.
using SctUnitedRecvCb = void (*)(std::uint16_t localPort, MsSocket udpSock, std::string_view datagram, Endpoint peer,
                                 void* user);

/// Sets the process's foreign-datagram hook; null removes it. Opening works without this call. Returns 0.
int SctUnitedInit(SctUnitedRecvCb hook, void* user);

/// Forgets the hook and has every port released on its Ground, connections that are still closing included.
/// Connections and listeners that are still open fall silent and must be closed as usual.
/// Returns 0, or -1 when the transport was not in use.
int SctUnitedCleanup();

/// For a second user of the transport in one process, such as a simulated device; on the port's Ground. From now on
/// the foreign datagrams of this socket's port go to this hook, and SctUnitedCleanup leaves the port alone.
/// Returns 0, or -1 when the socket has not been given to the transport on this Ground.
int SctAdoptPort(MsSocket udpSock, SctUnitedRecvCb hook, void* user);

/// Enough input has arrived, or the output has sunk below its low watermark.
using SctReadCb = void (*)(SctSock* sock, void* user);
/// The events are kMsEventConnected, kMsEventError (the connection broke) and the two time-outs.
using SctEventCb = void (*)(SctSock* sock, short events, void* user);
/// The new connection belongs to the callee. It delivers and accepts nothing until its watermarks are set.
using SctAcceptCb = void (*)(SctPort* port, SctSock* sock, Endpoint peer, void* user);

/// In bytes. An MSS outside 444 to 1478 counts as 1442; the buffers are kept within 16 and 1024 times 1442.
struct SctSizes {
    int mss = 0;
    int recvBuffer = 0;
    int sendBuffer = 0;
};

struct SctClientParam {
    GroundMs* ground = nullptr;
    /// A bound socket names the port. With 0 or an unbound socket the Ground's highest port is shared; when the Ground
    /// has none, an unbound socket is bound to a free port.
    MsSocket udpSock = 0;
    SctSizes sizes;
};

struct SctServerParam {
    GroundMs* ground = nullptr;
    MsSocket udpSock = 0; ///< Must be bound.
    SctAcceptCb onAccept = nullptr;
    int backlog = 0;
    SctSizes sizes;
    void* user = nullptr;
};

/// Both give null on failure, and the socket then stays the caller's. A port has one Ground and at most one listener.
SctSock* SctClientOpen(const SctClientParam& param);
/// With a backlog below 1 the port does not listen, and handshakes reach the hook like any foreign datagram. A port
/// that listens already is given out again, and goes on with the first open's callback; each open takes one close.
SctPort* SctServerOpen(const SctServerParam& param);

/// Both end the use of the handle: no callback runs after they return. Data not yet acknowledged is discarded. The
/// first close of a port ends its listening. They return 0.
int SctClose(SctSock* sock);
int SctListenClose(SctPort* port);

/// Returns 0 when the handshake has started, else -1; it needs an event callback. A connect that fails raises no event
/// of its own, so set a read time-out.
int SctConnect(SctSock* sock, std::string_view ip, std::uint16_t port);

/// Does nothing without an event callback.
void SctSetCb(SctSock* sock, SctReadCb onRead, SctReadCb onWrite, SctEventCb onEvent, void* user);

/// Both return 0, or -1 until an event callback is set. The time-outs start now; each fires once and starts again when
/// data moves in its direction.
int SctSetTimeouts(SctSock* sock, MsTimeout read, MsTimeout write);
int SctSetWatermark(SctSock* sock, short directions, std::size_t low, std::size_t high);

/// kMsRead or kMsWrite; with both, only reading changes. While reading is disabled there is no read callback and no
/// read time-out, and the news of a broken connection waits behind the bytes that came before it.
void SctEnable(SctSock* sock, short direction);
void SctDisable(SctSock* sock, short direction);

/// Queues one message of any size, also before the connection is up. Returns 0, or -1 when it is empty, the output has
/// reached its high watermark, or the connection is over.
int SctWrite(SctSock* sock, const void* data, std::size_t length);
int SctWriteV(SctSock* sock, const MsIoVec* pieces, std::size_t count);

/// Takes up to size bytes and returns how many.
std::size_t SctRead(SctSock* sock, void* buffer, std::size_t size);

/// For length checks on the Ground only.
evbuffer* SctGetInput(SctSock* sock);
evbuffer* SctGetOutput(SctSock* sock);

// The socket calls that differ between systems, beside those of Socket.h that each system's folder defines itself
// (the library's start and stop, OpenSockPair, AdoptSocket, SockWouldBlock). Private to the platform layer.
// Failures give -1 and leave the reason in EVUTIL_SOCKET_ERROR().
#pragma once

#include "platform/Socket.h"

/// An IPv4 socket of type SOCK_STREAM or SOCK_DGRAM that child processes do not inherit.
MsSocket NativeOpen(int type);

int NativeHostName(char* name, std::size_t size);
int NativeSetBlocking(MsSocket sock, bool blocking);
int NativeSetNoDelay(MsSocket sock);

/// Sends on a connected socket when "to" is null.
int NativeSend(MsSocket sock, const MsIoVec* pieces, std::size_t count, const NativeAddress* to);

/// Returns the bytes stored, also for a datagram that did not fit; "truncated" tells which. "from" may be null.
int NativeReceive(MsSocket sock, const MsIoBuf* pieces, std::size_t count, Endpoint* from, bool& truncated);

// A message session: a byte stream over TCP or the reliable UDP transport, read by watermark. The reader says how
// many bytes it needs next, is called when they are there, and takes them with ClientMsRead.
//
// Everything but ClientMsFree belongs to the session's Ground. A callback may free its session.
#pragma once

#include "platform/Socket.h"
#include "runtime/GroundMs.h"

#include <chrono>
#include <string>

struct evbuffer;
struct ClientMs;

enum ClientMsType { ClientMsTcp = 0, ClientMsUdt = 1 };

/// Directions, for watermarks and enabling.
constexpr short kMsRead = 0x02;
constexpr short kMsWrite = 0x04;

/// What the event callback is told. Other combinations of libevent's buffered-socket bits are errors too.
constexpr short kMsEventEof = 0x11;
constexpr short kMsEventError = 0x20;
constexpr short kMsEventReadTimeout = 0x41;
constexpr short kMsEventWriteTimeout = 0x42;
constexpr short kMsEventConnected = 0x80;

/// The read low watermark of a new session: no read callback until the reader lowers it.
constexpr std::size_t kMsNoReadWatermark = 0x0FFFFFFF;
constexpr std::size_t kMsDefaultHighWatermark = 0x4000;

constexpr int kMsFamilyIPv6 = 23;

/// A time-out of zero is none.
using MsTimeout = std::chrono::milliseconds;
constexpr MsTimeout kMsNoTimeout{0};

using ClientMsReadCb = void (*)(ClientMs* ms, void* user);
using ClientMsWriteCb = void (*)(ClientMs* ms, void* user);
using ClientMsEventCb = void (*)(ClientMs* ms, short events, void* user);

/// A new session, or null. On success the socket belongs to the session (TCP) or to the transport (reliable UDP);
/// a TCP session without one (0 or -1) opens its own when it connects. No session is encrypted, whatever useSsl says.
ClientMs* ClientMsNewSSL(GroundMs* ground, MsSocket sock, ClientMsType type, bool useSsl = false);

/// Any thread. No callback runs after it returns.
void ClientMsFree(ClientMs* ms);

using ClientMsPtr = Owned<ClientMs, ClientMsFree>;

/// Returns 0 when the connect has started, else -1. The outcome, even an immediate failure, reaches the event callback
/// on a later loop pass; a connect that hangs ends with the read time-out. TCP also takes a host name, and blocks
/// while the system looks it up.
int ClientMsConnect(ClientMs* ms, const std::string& host, std::uint16_t port);

/// For IPv6 peers, which neither transport reaches: TCP returns -1, reliable UDP acts as ClientMsConnect.
int ClientMsConnectFamily(ClientMs* ms, const std::string& host, std::uint16_t port, int family);

/// Without an event callback a TCP session loses all its callbacks and a reliable-UDP session keeps the old ones.
/// The write callback runs only while the write low watermark is not 0.
void ClientMsSetCb(ClientMs* ms, ClientMsReadCb onRead, ClientMsWriteCb onWrite, ClientMsEventCb onEvent, void* user);

/// Does nothing until an event callback is set. Bytes that are already there are announced without further input.
void ClientMsSetWatermark(ClientMs* ms, short directions, std::size_t low, std::size_t high);

/// Returns -1 until an event callback is set. A time-out is an event and does not close the session.
int ClientMsSetTimeouts(ClientMs* ms, MsTimeout read, MsTimeout write = kMsNoTimeout);

/// Reading starts by itself when a session that has a read callback connects.
void ClientMsEnable(ClientMs* ms, short directions);

/// Holds the stream back until reading is enabled again: no read callback, no read time-out, and no end of stream
/// ahead of the bytes before it. The peer is slowed down by the transport's flow control.
void ClientMsHoldReading(ClientMs* ms);

/// Takes up to size bytes and returns how many.
std::size_t ClientMsRead(ClientMs* ms, void* buffer, std::size_t size);

/// Queues one message. Returns 0, or -1 when it was refused; nothing of a refused message is sent.
int ClientMsWrite(ClientMs* ms, const void* data, std::size_t length);
int ClientMsWriteV(ClientMs* ms, const MsIoVec* pieces, std::size_t count);

/// The buffers are for length checks only.
evbuffer* ClientMsGetInput(ClientMs* ms);
evbuffer* ClientMsGetOutput(ClientMs* ms);

/// The TCP socket; -1 for reliable UDP and before there is one.
MsSocket ClientMsGetFd(ClientMs* ms);

/// Later callbacks get a null user pointer. Returns the session.
ClientMs* ClientMsClearUser(ClientMs* ms);

// A listener that hands each accepted TCP or reliable-UDP connection on as a new message session.
// Everything but ServerMsFree belongs to its Ground. A callback may free its listener.
#pragma once

#include "runtime/ClientMs.h"

struct ServerMs;

/// The new session belongs to the callee, who sets its callbacks and watermarks and enables reading.
using ServerMsAcceptCb = void (*)(ServerMs* server, ClientMs* ms, Endpoint peer, void* user);
using ServerMsErrorCb = void (*)(ServerMs* server, void* user);

/// Listens on a bound socket. On success the socket belongs to the listener (TCP) or to the transport (reliable UDP);
/// on failure the result is null and the socket stays the caller's.
ServerMs* ServerMsNew(GroundMs* ground, ServerMsAcceptCb onAccept, ServerMsErrorCb onError, void* user, int backlog,
                      MsSocket sock, ClientMsType type);

/// Any thread. No callback runs after it returns.
void ServerMsFree(ServerMs* server);

using ServerMsPtr = Owned<ServerMs, ServerMsFree>;

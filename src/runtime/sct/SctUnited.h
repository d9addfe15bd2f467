// The process's registry of the reliable transport: its ports, the identifiers in use, and the foreign-datagram hook.
// Any thread; a port that is handed out may be used on its own Ground only.
#pragma once

#include "runtime/sct/Sct.h"

#include <memory>

struct SctHook {
    SctUnitedRecvCb callback = nullptr;
    void* user = nullptr;
};

/// The process's hook, if there is one.
SctHook SctUnitedGetHook();

/// On the Ground: the port for a client's socket, chosen as SctClientParam describes and made when needed. Or null.
std::shared_ptr<SctPort> SctUnitedNewConnect(GroundMs* ground, MsSocket udpSock);
/// On the Ground: the port of a bound socket, made when needed. Or null.
std::shared_ptr<SctPort> SctUnitedNewListen(GroundMs* ground, MsSocket udpSock);
void SctUnitedRemovePort(const SctPort& port);

/// A random identifier above 0 that is neither in use nor among those retired lately.
std::int32_t GenerateSockId();
void RetireSockId(std::int32_t id);

// Finds out what kind of NAT lies between this host and a STUN server that has two addresses.
// The functions may be called on any thread; the work and the callback run on the detector's Ground.
#pragma once

#include "runtime/GroundMs.h"
#include "runtime/stun/NatType.h"

struct StunNatType;

/// The detector's last action in a detection, so it may destroy the detector. The arguments outlive that.
using StunNatTypeCb = void (*)(StunNatType* stun, const NatDescription& nat, const char* debugText, void* user);

struct StunNatTypeParam {
    StunAddrV4 server;
    /// Whether to ask for an answer from the server's other address.
    bool testII = true;
    /// Whether to try sending to the own public address.
    bool hairpin = false;
    /// Address 0 is any, and port 0 the system's choice.
    StunAddrV4 local;
};

/// Null on failure.
StunNatType* StunNatTypeCreate(GroundMs* ground);

/// Returns 0, or -1 without a detector or sockets; then nothing is reported. The verdict takes at most 3 s, and the
/// law of a symmetric NAT is measured before the report. A silent server is asked again every 60 to 99 s, 80 times,
/// before "blocked" is reported.
int StunNatTypeStart(StunNatType* stun, const StunNatTypeParam& param, StunNatTypeCb onResult, void* user);

/// In any state; no callback runs afterwards. Null is ignored.
void StunNatTypeDestroy(StunNatType* stun);

using StunNatTypePtr = Owned<StunNatType, StunNatTypeDestroy>;

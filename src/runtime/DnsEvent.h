// The asynchronous resolver. Lookups run on a Ground of its own; results come back on the requester's Ground.
#pragma once

#include "runtime/GroundMs.h"

#include <string>
#include <vector>

struct DnsEvent;

enum class DnsFamily { Any, IPv4 };

struct DnsAddress {
    std::string text;
    bool isIPv6 = false;
};

/// errCode is 0 or libevent's address-lookup error. The addresses are in the resolver's order.
using DnsEventCb = std::function<void(int reqNum, int errCode, const std::vector<DnsAddress>& addresses)>;

/// Null when the resolver's thread cannot be started. A machine without name servers still gets a resolver.
DnsEvent* DnsEventBaseCreate();

/// Cancels what is pending and ends the resolver's thread. A result not yet delivered is dropped.
/// The requesters' Grounds must still be running.
void DnsEventBaseDestroy(DnsEvent* dns);

using DnsEventPtr = Owned<DnsEvent, DnsEventBaseDestroy>;

/// The resolver's own Ground, on which its lookups run.
GroundMs* DnsEventGround(DnsEvent* dns);

/// Adds a name server, given as dotted IPv4 text, to those of the system.
void DnsEventAddNameServer(DnsEvent* dns, const std::string& ip);

/// Starts a lookup and returns its number (1, 2, 3 ...); then the callback runs once on the requester's Ground, never
/// inside this call. Returns 0 when the resolver's thread cannot be reached and -1 once it is being destroyed; then the
/// callback never runs and has been dropped.
int DnsEventReqAdd(DnsEvent* dns, const std::string& name, DnsFamily family, GroundMs* requester, DnsEventCb callback);

/// On the requester's Ground: the lookup's callback will not run, even when its result is already on its way.
void DnsEventReqDel(DnsEvent* dns, int reqNum);

const char* DnsEventErrorText(int errCode);

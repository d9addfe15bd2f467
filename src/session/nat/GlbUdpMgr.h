// What the sessions of a process share for NAT traversal: the description of the NAT in front of this host, and the
// table through which datagrams on their sockets reach them. It belongs to the "ClientCore" loop.
#pragma once

#include "platform/Socket.h"
#include "runtime/GroundMs.h"
#include "runtime/stun/NatType.h"

namespace DvClient {
class CallbackHandler;
}
class VantriProUdpMgr;

namespace GlbUdpMgr {

// For the client core. These may be called on any thread while the Ground runs.

/// Starts from a clean state, with own login id and mapping server 0, and installs the transport's hook for foreign
/// datagrams. Ground and handler must stay until GlbUdpMgrUninit.
void GlbUdpMgrInit(GroundMs* ground, DvClient::CallbackHandler* handler);

/// Ends the state and the reliable-UDP transport, once every session is gone. Returns SctUnitedCleanup's result;
/// -1 without an earlier GlbUdpMgrInit.
int GlbUdpMgrUninit();

/// Starts a detection against the mapping server, in place of one that still runs. Returns 0 or -1.
int StartNatTypeDetect();

/// Stops a running detection and forgets what is known about the NAT. Returns 0 or -1.
int ResetNatInfo();

/// The last detection's outcome. The mapped addresses are kept only for a symmetric NAT.
NatDescription GetNatInfo();

// For the sessions' UDP managers and punch objects, on the loop.

/// The first local address that the handler lists, or else the one by which the region server was reached.
std::uint32_t GetLocalIp();

/// Datagrams on a filed socket go to its manager. Filing a socket twice is refused.
bool FileSocket(MsSocket sock, VantriProUdpMgr& manager);
void UnfileSocket(MsSocket sock);

/// The destination address that the last successful punch with a peer carried, by the peer's source address.
void SetPunchedIp(std::uint32_t peerIp, std::uint32_t destinationIp);
std::optional<std::uint32_t> GetPunchedIp(std::uint32_t peerIp);

} // namespace GlbUdpMgr

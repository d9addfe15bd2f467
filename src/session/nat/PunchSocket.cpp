#include "session/nat/PunchSocket.h"

#include "session/nat/GlbUdpMgr.h"
#include "session/nat/VantriProUdpMgr.h"
#include "signalling/DebugLog.h"

namespace {

/// Media connections are only ever opened from this side.
void UdtConnAccept(ServerMs*, ClientMs* ms, Endpoint peer, void*)
{
    LOG_DEBUG("udt accept new connection from %s:%d", MsIPv4IntToStr(peer.ip).c_str(), peer.port);
    ClientMsFree(ms);
}

void UdtSvrErrNotice(ServerMs* server, void*)
{
    LOG_DEBUG("pServer: %p", static_cast<void*>(server));
}

} // namespace

std::unique_ptr<PunchSocket> PunchSocket::Open(VantriProUdpMgr& manager, std::uint16_t preferredPort, int backlog)
{
    UniqueSocket sock(UDPOpen());
    Endpoint local;
    if (!sock || !(BindSockPort(sock.Get(), preferredPort) || BindSockPort(sock.Get(), 0)) ||
        GetSockLocalAddr(sock.Get(), local) != 0)
        return nullptr;
    SetSockNoBlock(sock.Get());

    if (!GlbUdpMgr::FileSocket(sock.Get(), manager))
        return nullptr;
    ServerMsPtr listener(
        ServerMsNew(manager.Ground(), UdtConnAccept, UdtSvrErrNotice, nullptr, backlog, sock.Get(), ClientMsUdt));
    if (!listener) {
        GlbUdpMgr::UnfileSocket(sock.Get());
        return nullptr;
    }
    return std::make_unique<PunchSocket>(std::move(listener), sock.Release(), local.port);
}

PunchSocket::PunchSocket(ServerMsPtr listener, MsSocket sock, std::uint16_t port)
    : m_pServer(std::move(listener)), m_sock(sock), m_nPort(port)
{
    LOG_DEBUG("new udp socket: %d, port: %d", static_cast<int>(sock), port);
}

PunchSocket::~PunchSocket()
{
    GlbUdpMgr::UnfileSocket(m_sock);
}

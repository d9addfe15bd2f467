// A UDP socket that carries a session's mapping requests, probes and reliable-UDP connections at once.
// It belongs to the "ClientCore" loop.
#pragma once

#include "runtime/ServerMs.h"

class VantriProUdpMgr;

/// The socket is the transport's, and a listener that refuses every connection keeps it open. While this object
/// lives, datagrams that are not the transport's reach the manager. Afterwards the transport closes the socket, as
/// soon as no connection is left on it.
class PunchSocket {
public:
    /// Binds to the preferred port, or to any when that is 0 or taken. Null on failure.
    static std::unique_ptr<PunchSocket> Open(VantriProUdpMgr& manager, std::uint16_t preferredPort, int backlog);

    PunchSocket(ServerMsPtr listener, MsSocket sock, std::uint16_t port);
    ~PunchSocket();
    PunchSocket(const PunchSocket&) = delete;
    PunchSocket& operator=(const PunchSocket&) = delete;

    MsSocket Get() const { return m_sock; }
    std::uint16_t Port() const { return m_nPort; }

private:
    ServerMsPtr m_pServer;
    MsSocket m_sock;
    std::uint16_t m_nPort;
};

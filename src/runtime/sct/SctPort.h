// One UDP socket of the reliable transport: reads its datagrams and hands each to a connection, to the listener or to
// the foreign-datagram hook. Belongs to its Ground.
#pragma once

#include "runtime/LoopEvents.h"
#include "runtime/containers/RBTree.h"
#include "runtime/sct/SctListener.h"
#include "runtime/sct/SctPacket.h"
#include "runtime/sct/SctUnited.h"

/// A port keeps itself alive until it has been released and every handle that a server open gave out has been closed.
class SctPort : public std::enable_shared_from_this<SctPort> {
public:
    /// Takes the socket over.
    static std::shared_ptr<SctPort> Create(GroundMs* ground, MsSocket udpSock, Endpoint local);
    SctPort(GroundMs* ground, Endpoint local) : m_pGround(ground), m_local(local) {}

    GroundMs* Ground() const { return m_pGround; }
    Endpoint Local() const { return m_local; }
    void SetOwnHook(SctHook hook) { m_ownHook = hook; }

    /// Hands out one more handle, and listens unless it does already or the backlog is below 1.
    void Listen(const SctServerParam& param);
    /// Closes one handle. The listening ends with the first: its accept callback may be gone with that handle's owner.
    void StopListening();
    /// Null unless it listens.
    SctListener* Listener() { return m_pListener.get(); }

    /// A new connection, which lasts until it is closed.
    SctSock& AddSock();
    /// The port is released with its last connection, unless a handle is open.
    void RemoveSock(std::int32_t id);
    std::size_t SockCount() const { return RBTreeSize(m_socks); }

    void Send(const SctHeader& header, std::string_view body, Endpoint to) const;

    /// Ends the listener and every connection without a word to anybody, and closes the socket.
    void SctPortRelease();

private:
    void SctPortRecvProcess();
    /// Returns whether the packet was the transport's.
    bool Dispatch(Endpoint from);
    /// The connection that the received packet names, provided it comes from that connection's peer.
    std::shared_ptr<SctSock> Addressee(Endpoint from) const;
    void ReleaseIfUnused();

    GroundMs* const m_pGround;
    const Endpoint m_local;
    std::shared_ptr<SctPort> m_pSelf;
    UniqueSocket m_sock;
    std::optional<ReadEvent> m_readEvent;
    std::optional<GroundExitListener> m_groundExit;
    SctPacketPtr m_pPacket;
    std::optional<SctHook> m_ownHook;

    RBTreeU64<std::shared_ptr<SctSock>> m_socks;
    std::unique_ptr<SctListener> m_pListener;
    int m_nHandles = 0;
};

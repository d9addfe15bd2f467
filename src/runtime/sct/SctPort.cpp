/*
 * Reads one UDP socket and routes what arrives: a datagram is parsed, matched to a connection by
 * id and peer address, and passed to a hook when neither a connection nor the listener claims it.
 * The port owns itself through m_pSelf, and a release drops that reference once no handle is open.
 * Code that may lead to a release must therefore hold its own reference if it touches members
 * afterwards.
 */
#include "runtime/sct/SctPort.h"

#include "platform/Log.h"
#include "runtime/sct/SctSock.h"

namespace {

std::uint64_t KeyOf(std::int32_t id)
{
    // Going through 32 unsigned bits stops sign extension: id -1 becomes 0xFFFFFFFF, the same
    // value that the header's unsigned destId gives.
    return static_cast<std::uint32_t>(id);
}

} // namespace

std::shared_ptr<SctPort> SctPort::Create(GroundMs* ground, MsSocket udpSock, Endpoint local)
{
    auto port = std::make_shared<SctPort>(ground, local);
    SetSockNoBlock(udpSock);
    // The callbacks hold a raw pointer, which stays good because m_pSelf keeps the port alive and
    // a release resets both events.
    port->m_readEvent.emplace(ground, udpSock, [self = port.get()] { self->SctPortRecvProcess(); });
    port->m_groundExit.emplace(ground, [self = port.get()] { self->SctPortRelease(); });
    port->m_sock.Reset(udpSock);
    port->m_pSelf = port;
    return port;
}

void SctPort::Listen(const SctServerParam& param)
{
    // Counted even when no listener results, since StopListening takes one off for each handle
    // regardless.
    ++m_nHandles;
    if (m_pListener)
        RUNTIME_LOG("Waring!");
    else if (param.backlog > 0)
        m_pListener = std::make_unique<SctListener>(*this, param);
}

void SctPort::StopListening()
{
    if (m_pListener && SockCount() > 0)
        RUNTIME_LOG("%zu/%zu", m_pListener->PendingCount(), SockCount());
    m_pListener.reset();
    --m_nHandles;
    ReleaseIfUnused();
}

SctSock& SctPort::AddSock()
{
    const std::int32_t id = GenerateSockId();
    const std::shared_ptr<SctSock> sock = SctSock::Create(*this, id);
    RBTreeInsert(m_socks, KeyOf(id), sock);
    return *sock;
}

void SctPort::RemoveSock(std::int32_t id)
{
    RBTreeDelete(m_socks, KeyOf(id));
    RetireSockId(id);
    // Comes last: this may drop the final reference to the port.
    ReleaseIfUnused();
}

void SctPort::ReleaseIfUnused()
{
    if (SockCount() == 0 && m_nHandles == 0)
        SctPortRelease();
}

void SctPort::SctPortRelease()
{
    // Keeps the object alive to the end of this method, after m_pSelf has gone.
    const auto self = shared_from_this();
    SctUnitedRemovePort(*this);
    RBTreeWalk(m_socks, [](std::uint64_t, const std::shared_ptr<SctSock>& sock) {
        sock->LosePort();
        return 0;
    });
    RBTreeClear(m_socks);
    m_pListener.reset();
    m_groundExit.reset();
    // The event watches the socket, so it ends before the descriptor is closed.
    m_readEvent.reset();
    m_sock.Reset();
    // With a handle still open the port survives as an empty shell. The last StopListening then
    // finds no connections and comes through here again to drop m_pSelf.
    if (m_nHandles == 0)
        m_pSelf.reset();
}

void SctPort::Send(const SctHeader& header, std::string_view body, Endpoint to) const
{
    const std::string head = header.Encode();
    const MsIoVec pieces[] = {{head.data(), head.size()}, {body.data(), body.size()}};
    SendMsgMs(m_sock.Get(), pieces, std::size(pieces), to);
}

/// One datagram a loop pass: a flood starves nobody, and readers keep up with what their ACKs report.
void SctPort::SctPortRecvProcess()
{
    // A handler may release the port, yet the hook lookup below still reads members.
    const auto self = shared_from_this();
    // A connection that keeps a data packet takes the buffer with it. Otherwise the same one is
    // reused.
    if (!m_pPacket)
        m_pPacket = std::make_unique<SctPacket>();
    const MsIoBuf buffer{m_pPacket->bytes.data(), m_pPacket->bytes.size()};
    Endpoint from;
    const int received = RecvMsgMs(m_sock.Get(), &buffer, 1, from);
    if (received <= 0) {
        // An oversized datagram, or the report that an earlier send has bounced. Reading goes on.
        if (received == 0 || !SockWouldBlock())
            RUNTIME_LOG("Warning! sockFd: %d maybe operated externally!", static_cast<int>(m_sock.Get()));
        return;
    }
    // Dispatch returns false on paths that have not given the packet away, so the hook can still
    // read it.
    if (m_pPacket->Parse(static_cast<std::size_t>(received)) && Dispatch(from))
        return;
    const SctHook hook = m_ownHook ? *m_ownHook : SctUnitedGetHook();
    if (hook.callback)
        hook.callback(m_local.port, m_sock.Get(), m_pPacket->Datagram(), from, hook.user);
}

bool SctPort::Dispatch(Endpoint from)
{
    const SctHeader header = m_pPacket->header;
    // A shared reference, because the handler may remove the connection from the tree while it
    // runs.
    const std::shared_ptr<SctSock> sock = Addressee(from);
    if (!header.IsControl()) {
        if (sock)
            sock->Guard([&] { sock->SctDataPktProcess(m_pPacket); });
        return sock != nullptr;
    }

    if (header.Type() == SctCtrlType::Handshake) {
        const std::optional<SctHandshake> handshake = SctHandshake::Decode(*m_pPacket);
        // Without a matching connection, just destId 0 reaches the listener. A handshake for id 7
        // that matches none is refused even while listening.
        if (!handshake || !(sock || (header.destId == 0 && m_pListener)))
            return false;
        if (sock)
            sock->Guard([&] { sock->SctConnectProcess(*handshake); });
        else
            m_pListener->SctPortListenProcess(*handshake, from);
        return true;
    }

    if (header.Type() == SctCtrlType::Shutdown) {
        if (!m_pPacket->IsValidShutdown())
            return false;
        // A valid shutdown for a connection already gone still counts as the transport's, which
        // keeps it from the hook.
        if (sock)
            sock->Guard([&] { sock->SctShutdownPktProcess(); });
        return true;
    }

    if (!sock || header.Type() > SctCtrlType::DropRequest)
        return false;
    sock->Guard([&] { sock->SctCtrlPktProcess(*m_pPacket); });
    return true;
}

std::shared_ptr<SctSock> SctPort::Addressee(Endpoint from) const
{
    const auto* node = RBTreeFind(m_socks, KeyOf(m_pPacket->header.destId));
    return node && node->value->Peer() == from ? node->value : nullptr;
}

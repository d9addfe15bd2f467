// The TCP listener behind ServerMs.
#include "platform/Guarded.h"
#include "runtime/MsTransport.h"

#include <event2/listener.h>

namespace {

class TcpServer final : public ServerMs {
public:
    using ServerMs::ServerMs;

    bool Listen(MsSocket sock)
    {
        SetSockNoBlock(sock);
        // To libevent a backlog of 0 says that the socket listens already; below 0 it picks one.
        m_listener.reset(evconnlistener_new(GroundMsGetBase(param.ground), &TcpListenCb, this,
                                            LEV_OPT_CLOSE_ON_FREE | LEV_OPT_CLOSE_ON_EXEC,
                                            param.backlog > 0 ? param.backlog : -1, sock));
        if (m_listener)
            evconnlistener_set_error_cb(m_listener.get(), &Serverlistener_errorcb);
        return m_listener != nullptr;
    }

private:
    static void TcpListenCb(evconnlistener*, MsSocket accepted, sockaddr* peer, int, void* self)
    {
        auto* server = static_cast<TcpServer*>(self);
        RunGuarded([&] {
            UniqueSocket sock(AdoptSocket(accepted));
            std::unique_ptr<ClientMs> ms = sock ? NewTcpClient(server->param.ground, sock.Get()) : nullptr;
            if (!ms)
                return RUNTIME_LOG("Create connection error!");
            sock.Release();
            server->param.onAccept(server, ms.release(), ToEndpoint(peer).value_or(Endpoint{}), server->param.user);
        });
    }

    static void Serverlistener_errorcb(evconnlistener*, void* self)
    {
        auto* server = static_cast<TcpServer*>(self);
        RUNTIME_LOG("AcceptConnect:accept failed!!!");
        if (server->param.onError)
            RunGuarded([&] { server->param.onError(server, server->param.user); });
        else
            RUNTIME_LOG("Serverlistener_errorcb pServer is NULL!!!");
    }

    Owned<evconnlistener, evconnlistener_free> m_listener;
};

} // namespace

std::unique_ptr<ServerMs> NewTcpServer(const ServerMsParam& param, MsSocket sock)
{
    auto server = std::make_unique<TcpServer>(param);
    if (server->Listen(sock))
        return server;
    RUNTIME_LOG("cannot listen on socket %d", static_cast<int>(sock));
    return nullptr;
}

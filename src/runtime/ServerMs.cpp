#include "runtime/ServerMs.h"

#include "runtime/MsTransport.h"

ServerMs* ServerMsNew(GroundMs* ground, ServerMsAcceptCb onAccept, ServerMsErrorCb onError, void* user, int backlog,
                      MsSocket sock, ClientMsType type)
{
    if (!ground || !onAccept || sock <= 0)
        return nullptr;
    const ServerMsParam param{ground, onAccept, onError, user, backlog};
    return (type == ClientMsUdt ? NewUdtServer(param, sock) : NewTcpServer(param, sock)).release();
}

void ServerMsFree(ServerMs* server)
{
    if (server)
        GroundMsRun(server->param.ground, [server] { delete server; });
}

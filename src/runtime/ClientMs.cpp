#include "runtime/ClientMs.h"

#include "platform/Log.h"
#include "runtime/MsTransport.h"

ClientMs* ClientMsNewSSL(GroundMs* ground, MsSocket sock, ClientMsType type, bool /*useSsl*/)
{
    std::unique_ptr<ClientMs> ms;
    if (ground)
        ms = type == ClientMsUdt ? NewUdtClient(ground, sock) : NewTcpClient(ground, sock);
    if (!ms)
        RUNTIME_LOG("%s", "");
    return ms.release();
}

void ClientMsFree(ClientMs* ms)
{
    if (ms)
        GroundMsRun(ms->ground, [ms] { delete ms; });
}

int ClientMsConnect(ClientMs* ms, const std::string& host, std::uint16_t port)
{
    return ms->Connect(host, port);
}

int ClientMsConnectFamily(ClientMs* ms, const std::string& host, std::uint16_t port, int /*family*/)
{
    return ms->type == ClientMsUdt ? ms->Connect(host, port) : -1;
}

void ClientMsSetCb(ClientMs* ms, ClientMsReadCb onRead, ClientMsWriteCb onWrite, ClientMsEventCb onEvent, void* user)
{
    ms->user = user;
    if (!onEvent && ms->type == ClientMsUdt)
        return;
    ms->onRead = onEvent ? onRead : nullptr;
    ms->onWrite = onEvent ? onWrite : nullptr;
    ms->onEvent = onEvent;
    ms->CallbacksChanged();
}

void ClientMsSetWatermark(ClientMs* ms, short directions, std::size_t low, std::size_t high)
{
    if (ms->onEvent)
        ms->SetWatermark(directions, low, high);
}

int ClientMsSetTimeouts(ClientMs* ms, MsTimeout read, MsTimeout write)
{
    if (ms->onEvent)
        return ms->SetTimeouts(read, write);
    RUNTIME_LOG("%s", "");
    return -1;
}

void ClientMsEnable(ClientMs* ms, short directions)
{
    ms->Enable(directions);
}

void ClientMsHoldReading(ClientMs* ms)
{
    ms->HoldReading();
}

std::size_t ClientMsRead(ClientMs* ms, void* buffer, std::size_t size)
{
    return ms->Read(buffer, size);
}

int ClientMsWrite(ClientMs* ms, const void* data, std::size_t length)
{
    const MsIoVec piece{data, length};
    return ms->Write(&piece, 1);
}

int ClientMsWriteV(ClientMs* ms, const MsIoVec* pieces, std::size_t count)
{
    return ms->Write(pieces, count);
}

evbuffer* ClientMsGetInput(ClientMs* ms)
{
    return ms->Input();
}

evbuffer* ClientMsGetOutput(ClientMs* ms)
{
    return ms->Output();
}

MsSocket ClientMsGetFd(ClientMs* ms)
{
    return ms->Fd();
}

ClientMs* ClientMsClearUser(ClientMs* ms)
{
    ms->user = nullptr;
    return ms;
}

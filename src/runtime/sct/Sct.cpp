#include "runtime/sct/Sct.h"

#include "runtime/sct/SctPort.h"
#include "runtime/sct/SctSock.h"

#include <algorithm>

namespace {

constexpr int kDefaultMss = 1442;
constexpr int kMinBuffer = 16 * kDefaultMss;
constexpr int kMaxBuffer = 1024 * kDefaultMss;

SctSizes Bounded(SctSizes sizes)
{
    if (sizes.mss < kSctMinMss || sizes.mss > kSctMaxMss)
        sizes.mss = kDefaultMss;
    sizes.recvBuffer = std::clamp(sizes.recvBuffer, kMinBuffer, kMaxBuffer);
    sizes.sendBuffer = std::clamp(sizes.sendBuffer, kMinBuffer, kMaxBuffer);
    return sizes;
}

bool CanOpen(GroundMs* ground, MsSocket udpSock)
{
    if (!ground)
        RUNTIME_LOG("pGround %p", static_cast<void*>(ground));
    else if (udpSock < 0)
        RUNTIME_LOG("sockUdp %d", static_cast<int>(udpSock));
    return ground && udpSock >= 0;
}

/// Runs an operation on the connection's Ground and turns its verdict into 0 or -1.
template <class Operation>
int Attempt(SctSock* sock, Operation operation)
{
    return GroundMsCall(sock->Ground(), false, operation) ? 0 : -1;
}

} // namespace

SctSock* SctClientOpen(const SctClientParam& param)
{
    if (!CanOpen(param.ground, param.udpSock))
        return nullptr;
    const SctSizes sizes = Bounded(param.sizes);
    RUNTIME_LOG("Mss:%d", sizes.mss);
    return GroundMsCall(param.ground, nullptr, [&]() -> SctSock* {
        const std::shared_ptr<SctPort> port = SctUnitedNewConnect(param.ground, param.udpSock);
        if (!port)
            return nullptr;
        SctSock& sock = port->AddSock();
        sock.InitClient(sizes);
        return &sock;
    });
}

SctPort* SctServerOpen(const SctServerParam& param)
{
    if (!CanOpen(param.ground, param.udpSock) || !param.onAccept)
        return nullptr;
    SctServerParam bounded = param;
    bounded.sizes = Bounded(param.sizes);
    return GroundMsCall(param.ground, nullptr, [&]() -> SctPort* {
        const std::shared_ptr<SctPort> port = SctUnitedNewListen(param.ground, param.udpSock);
        if (port)
            port->Listen(bounded);
        return port.get();
    });
}

int SctClose(SctSock* sock)
{
    GroundMsRun(sock->Ground(), [sock] { sock->Close(); });
    return 0;
}

int SctListenClose(SctPort* port)
{
    GroundMsRun(port->Ground(), [port] { port->StopListening(); });
    return 0;
}

int SctConnect(SctSock* sock, std::string_view ip, std::uint16_t port)
{
    return Attempt(sock, [&] { return sock->Connect({MsIPv4StrToInt(ip), port}); });
}

void SctSetCb(SctSock* sock, SctReadCb onRead, SctReadCb onWrite, SctEventCb onEvent, void* user)
{
    if (onEvent)
        GroundMsRun(sock->Ground(), [&] { sock->SetCallbacks(onRead, onWrite, onEvent, user); });
}

int SctSetTimeouts(SctSock* sock, MsTimeout read, MsTimeout write)
{
    return Attempt(sock, [&] { return sock->SetTimeouts(read, write); });
}

int SctSetWatermark(SctSock* sock, short directions, std::size_t low, std::size_t high)
{
    return Attempt(sock, [&] { return sock->SetWatermark(directions, low, high); });
}

void SctEnable(SctSock* sock, short direction)
{
    GroundMsRun(sock->Ground(), [&] { sock->Enable(direction); });
}

void SctDisable(SctSock* sock, short direction)
{
    GroundMsRun(sock->Ground(), [&] { sock->Disable(direction); });
}

int SctWrite(SctSock* sock, const void* data, std::size_t length)
{
    const MsIoVec piece{data, length};
    return SctWriteV(sock, &piece, 1);
}

int SctWriteV(SctSock* sock, const MsIoVec* pieces, std::size_t count)
{
    return Attempt(sock, [&] { return sock->Write(pieces, count); });
}

std::size_t SctRead(SctSock* sock, void* buffer, std::size_t size)
{
    return GroundMsCall(sock->Ground(), 0, [&] { return sock->Read(buffer, size); });
}

evbuffer* SctGetInput(SctSock* sock)
{
    return sock->Input();
}

evbuffer* SctGetOutput(SctSock* sock)
{
    return sock->Output();
}

// Message sessions and listeners over the reliable transport.
#include "platform/Log.h"
#include "runtime/MsTransport.h"
#include "runtime/sct/Sct.h"

namespace {

constexpr SctSizes kSizes{/*mss*/ 1400, /*recvBuffer*/ 0x10000, /*sendBuffer*/ 0x10000};

class UdtClient final : public ClientMs {
public:
    UdtClient(GroundMs* loop, SctSock* sock) : ClientMs(loop, ClientMsUdt), m_pSock(sock) {}

    int Connect(const std::string& host, std::uint16_t port) override { return SctConnect(Sock(), host, port); }

    void CallbacksChanged() override
    {
        SctSetCb(Sock(), onRead ? ClientMsUdtReadCb : nullptr, onWrite ? ClientMsWriteWrapCb : nullptr, UdtEventCb,
                 this);
    }

    void SetWatermark(short directions, std::size_t low, std::size_t high) override
    {
        m_bReadMarkSet = m_bReadMarkSet || (directions & kMsRead) != 0;
        SctSetWatermark(Sock(), directions, low, high);
    }

    int SetTimeouts(MsTimeout read, MsTimeout write) override { return SctSetTimeouts(Sock(), read, write); }
    void Enable(short directions) override { SctEnable(Sock(), directions); }
    void HoldReading() override { SctDisable(Sock(), kMsRead); }
    std::size_t Read(void* buffer, std::size_t size) override { return SctRead(Sock(), buffer, size); }
    int Write(const MsIoVec* pieces, std::size_t count) override { return SctWriteV(Sock(), pieces, count); }
    evbuffer* Input() override { return SctGetInput(Sock()); }
    evbuffer* Output() override { return SctGetOutput(Sock()); }
    MsSocket Fd() override { return -1; }

private:
    static void ClientMsUdtReadCb(SctSock*, void* self)
    {
        auto* ms = static_cast<UdtClient*>(self);
        if (ms->m_bReadMarkSet)
            ms->onRead(ms, ms->user);
    }

    static void ClientMsWriteWrapCb(SctSock*, void* self)
    {
        auto* ms = static_cast<UdtClient*>(self);
        ms->onWrite(ms, ms->user);
    }

    static void UdtEventCb(SctSock*, short events, void* self)
    {
        RUNTIME_LOG("%X", events);
        auto* ms = static_cast<UdtClient*>(self);
        ms->onEvent(ms, events, ms->user);
    }

    SctSock* Sock() const { return m_pSock.get(); }

    const Owned<SctSock, SctClose> m_pSock;
    bool m_bReadMarkSet = false; ///< A reader is not called before it has said how much it needs.
};

class UdtServer final : public ServerMs {
public:
    UdtServer(const ServerMsParam& listenParam, MsSocket sock)
        : ServerMs(listenParam), m_pPort(SctServerOpen({param.ground, sock, UdtListenCb, param.backlog, kSizes, this}))
    {
    }

    bool IsListening() const { return m_pPort != nullptr; }

private:
    static void UdtListenCb(SctPort*, SctSock* sock, Endpoint peer, void* self)
    {
        auto* server = static_cast<UdtServer*>(self);
        auto ms = std::make_unique<UdtClient>(server->param.ground, sock);
        server->param.onAccept(server, ms.release(), peer, server->param.user);
    }

    const Owned<SctPort, SctListenClose> m_pPort;
};

} // namespace

std::unique_ptr<ClientMs> NewUdtClient(GroundMs* ground, MsSocket sock)
{
    SctSock* connection = SctClientOpen({ground, sock, kSizes});
    return connection ? std::make_unique<UdtClient>(ground, connection) : nullptr;
}

std::unique_ptr<ServerMs> NewUdtServer(const ServerMsParam& param, MsSocket sock)
{
    auto server = std::make_unique<UdtServer>(param, sock);
    return server->IsListening() ? std::move(server) : nullptr;
}

// What a transport implements to stand behind ClientMs and ServerMs. Private to the runtime.
// Objects are made, used and destroyed on their Ground.
#pragma once

#include "runtime/ServerMs.h"

struct ClientMs {
    ClientMs(GroundMs* loop, ClientMsType kind) : ground(loop), type(kind) {}
    virtual ~ClientMs() = default;
    ClientMs(const ClientMs&) = delete;
    ClientMs& operator=(const ClientMs&) = delete;

    virtual int Connect(const std::string& host, std::uint16_t port) = 0;
    /// The callback fields below have been replaced.
    virtual void CallbacksChanged() = 0;
    virtual void SetWatermark(short directions, std::size_t low, std::size_t high) = 0;
    virtual int SetTimeouts(MsTimeout read, MsTimeout write) = 0;
    virtual void Enable(short directions) = 0;
    virtual void HoldReading() = 0;
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    virtual int Write(const MsIoVec* pieces, std::size_t count) = 0;
    virtual evbuffer* Input() = 0;
    virtual evbuffer* Output() = 0;
    virtual MsSocket Fd() = 0;

    GroundMs* const ground;
    const ClientMsType type;
    ClientMsReadCb onRead = nullptr;
    ClientMsWriteCb onWrite = nullptr;
    ClientMsEventCb onEvent = nullptr;
    void* user = nullptr;
};

/// Who hears of a listener's connections.
struct ServerMsParam {
    GroundMs* ground;
    ServerMsAcceptCb onAccept;
    ServerMsErrorCb onError;
    void* user;
    int backlog;
};

struct ServerMs {
    explicit ServerMs(const ServerMsParam& listenParam) : param(listenParam) {}
    virtual ~ServerMs() = default;
    ServerMs(const ServerMs&) = delete;
    ServerMs& operator=(const ServerMs&) = delete;

    const ServerMsParam param;
};

/// Each gives null on failure and then leaves the socket to the caller.
std::unique_ptr<ClientMs> NewTcpClient(GroundMs* ground, MsSocket sock);
std::unique_ptr<ServerMs> NewTcpServer(const ServerMsParam& param, MsSocket sock);
std::unique_ptr<ClientMs> NewUdtClient(GroundMs* ground, MsSocket sock);
std::unique_ptr<ServerMs> NewUdtServer(const ServerMsParam& param, MsSocket sock);

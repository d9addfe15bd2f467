#include "platform/Socket.h"

#include "platform/Log.h"
#include "platform/NativeSocket.h"

#include <cstring>

namespace {

constexpr int kShutdownBoth = 2;

const char* LastErrorText()
{
    return evutil_socket_error_to_string(EVUTIL_SOCKET_ERROR());
}

MsSocket Open(int type, const char* caller)
{
    const MsSocket sock = NativeOpen(type);
    if (sock > 0)
        return sock;
    LogLine("", caller, __LINE__, "%s failed! error(%s)", caller, LastErrorText());
    return 0;
}

bool Bind(MsSocket sock, Endpoint local)
{
    const NativeAddress address(local);
    return bind(sock, address.Get(), address.Length()) == 0;
}

int SetSocketOption(MsSocket sock, int option, int value)
{
    return setsockopt(sock, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

void SetBlocking(MsSocket sock, bool blocking, const char* caller)
{
    if (NativeSetBlocking(sock, blocking) != 0)
        LogLine("", caller, __LINE__, "error:%s", LastErrorText());
}

} // namespace

NativeAddress::NativeAddress(Endpoint endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.ip);
    static_assert(sizeof address == sizeof m_bytes);
    std::memcpy(m_bytes, &address, sizeof address);
}

const sockaddr* NativeAddress::Get() const
{
    return reinterpret_cast<const sockaddr*>(m_bytes);
}

int NativeAddress::Length() const
{
    return sizeof m_bytes;
}

std::optional<Endpoint> ToEndpoint(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET)
        return std::nullopt;
    sockaddr_in v4{};
    std::memcpy(&v4, address, sizeof v4);
    return Endpoint{ntohl(v4.sin_addr.s_addr), ntohs(v4.sin_port)};
}

std::string IPv6Text(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET6)
        return {};
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    char text[INET6_ADDRSTRLEN] = {};
    return evutil_inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) ? text : "";
}

std::uint32_t ResolveIPv4(const std::string& host)
{
    evutil_addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    evutil_addrinfo* list = nullptr;
    if (host.empty() || evutil_getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list)
        return 0;
    const std::uint32_t ip = ToEndpoint(list->ai_addr).value_or(Endpoint{}).ip;
    evutil_freeaddrinfo(list);
    return ip;
}

MsSocket UDPOpen()
{
    return Open(SOCK_DGRAM, "UDPOpen");
}

MsSocket TCPOpen()
{
    return Open(SOCK_STREAM, "TCPOpen");
}

int CloseSock(MsSocket sock)
{
    shutdown(sock, kShutdownBoth);
    return evutil_closesocket(sock);
}

void CloseSockPair(std::array<MsSocket, 2>& pair)
{
    for (MsSocket& sock : pair) {
        if (sock > 0)
            CloseSock(sock);
        sock = 0;
    }
}

bool BindSockPort(MsSocket sock, std::uint16_t port)
{
    return Bind(sock, {0, port});
}

bool BindSockAddr(MsSocket sock, std::uint16_t port, std::string_view ip)
{
    return Bind(sock, {MsIPv4StrToInt(ip), port});
}

bool SetSockBroadcast(MsSocket sock, bool on)
{
    return SetSocketOption(sock, SO_BROADCAST, on) == 0;
}

void SetSockNoBlock(MsSocket sock)
{
    SetBlocking(sock, false, __func__);
}

void SetSockBlock(MsSocket sock)
{
    SetBlocking(sock, true, __func__);
}

void SetSockNoDelay(MsSocket sock)
{
    if (NativeSetNoDelay(sock) != 0)
        RUNTIME_LOG("error:%s", LastErrorText());
}

int SetSockRecvbuf(MsSocket sock, int& size)
{
    const int result = SetSocketOption(sock, SO_RCVBUF, size);
    ev_socklen_t length = sizeof size;
    if (getsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size), &length) == 0)
        LogPrint("%d set %d bytes\n", static_cast<int>(sock), size);
    else
        LogPrint("%s:%d set %d bytes failed!\n", __func__, __LINE__, size);
    return result == 0 ? 0 : -1;
}

int GetSockLocalAddr(MsSocket sock, Endpoint& local)
{
    sockaddr_storage address{};
    ev_socklen_t length = sizeof address;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    local = ToEndpoint(reinterpret_cast<sockaddr*>(&address)).value_or(Endpoint{});
    return 0;
}

int SendMs(MsSocket sock, const void* data, std::size_t length)
{
    const MsIoVec piece{data, length};
    return NativeSend(sock, &piece, 1, nullptr);
}

int RecvMs(MsSocket sock, void* buffer, std::size_t size)
{
    const MsIoBuf piece{buffer, size};
    bool truncated = false;
    return NativeReceive(sock, &piece, 1, nullptr, truncated);
}

int SendToMs(MsSocket sock, const void* data, std::size_t length, Endpoint to)
{
    const MsIoVec piece{data, length};
    const NativeAddress address(to);
    return NativeSend(sock, &piece, 1, &address);
}

int SendToStrMs(MsSocket sock, const void* data, std::size_t length, std::string_view ip, std::uint16_t port)
{
    return SendToMs(sock, data, length, {MsIPv4StrToInt(ip), port});
}

int RecvFromMs(MsSocket sock, void* buffer, std::size_t size, Endpoint& from)
{
    const MsIoBuf piece{buffer, size};
    bool truncated = false;
    from = {};
    return NativeReceive(sock, &piece, 1, &from, truncated);
}

bool SendAll(MsSocket sock, const void* data, std::size_t length)
{
    for (std::size_t done = 0; done < length;) {
        const int sent = SendMs(sock, static_cast<const char*>(data) + done, length - done);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

bool RecvAll(MsSocket sock, void* buffer, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const int received = RecvMs(sock, static_cast<char*>(buffer) + done, size - done);
        if (received <= 0)
            return false;
        done += static_cast<std::size_t>(received);
    }
    return true;
}

int SendMsgMs(MsSocket sock, const MsIoVec* pieces, std::size_t count, Endpoint to)
{
    if (count > kMaxIoPieces)
        return -1;
    const NativeAddress address(to);
    const int sent = NativeSend(sock, pieces, count, &address);
    if (sent >= 0)
        return sent;
    const int error = EVUTIL_SOCKET_ERROR();
    const bool wouldBlock = SockWouldBlock();
    for (std::size_t i = 0; i < count; ++i)
        RUNTIME_LOG("%zu %zu", i, pieces[i].length);
    RUNTIME_LOG("%d", error);
    RUNTIME_MARK();
    return wouldBlock ? 0 : -1;
}

int RecvMsgMs(MsSocket sock, const MsIoBuf* pieces, std::size_t count, Endpoint& from)
{
    if (count > kMaxIoPieces)
        return -1;
    bool truncated = false;
    const int received = NativeReceive(sock, pieces, count, &from, truncated);
    if (!truncated)
        return received;
    // A datagram was taken, so SockWouldBlock must not report what an earlier call left behind.
    EVUTIL_SET_SOCKET_ERROR(0);
    return -1;
}

#include "platform/NativeSocket.h"

#include <winsock2.h>

#include <ws2tcpip.h>

namespace {

SOCKET Native(MsSocket sock)
{
    return static_cast<SOCKET>(sock);
}

/// Windows would otherwise fail the next receive whenever an earlier datagram has bounced, as most probes do.
void IgnoreBounces(SOCKET sock)
{
    // SIO_UDP_CONNRESET and SIO_UDP_NETRESET, which the tool chains declare in different headers or not at all.
    constexpr DWORD kReportUnreachable = _WSAIOW(IOC_VENDOR, 12);
    constexpr DWORD kReportTimeExceeded = _WSAIOW(IOC_VENDOR, 15);
    for (const DWORD report : {kReportUnreachable, kReportTimeExceeded}) {
        BOOL off = FALSE;
        DWORD returned = 0;
        WSAIoctl(sock, report, &off, sizeof off, nullptr, 0, &returned, nullptr, nullptr);
    }
}

template <class Piece>
std::array<WSABUF, kMaxIoPieces> ToBuffers(const Piece* pieces, std::size_t count)
{
    std::array<WSABUF, kMaxIoPieces> buffers{};
    for (std::size_t i = 0; i < count; ++i)
        buffers[i] = {static_cast<ULONG>(pieces[i].length), static_cast<char*>(const_cast<void*>(pieces[i].data))};
    return buffers;
}

} // namespace

int SocketLibraryStart()
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
}

int SocketLibraryStop()
{
    return WSACleanup() == 0 ? 0 : WSAGetLastError();
}

MsSocket AdoptSocket(MsSocket sock)
{
    if (sock <= 0)
        return 0;
    SetHandleInformation(reinterpret_cast<HANDLE>(sock), HANDLE_FLAG_INHERIT, 0);
    return sock;
}

std::optional<std::array<MsSocket, 2>> OpenSockPair()
{
    std::array<MsSocket, 2> pair{};
    if (evutil_socketpair(AF_INET, SOCK_STREAM, 0, pair.data()) != 0)
        return std::nullopt;
    // The pair is a TCP connection over loopback, on which a small message would wait for the one before it.
    for (const MsSocket sock : pair)
        NativeSetNoDelay(AdoptSocket(sock));
    return pair;
}

bool SockWouldBlock()
{
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

MsSocket NativeOpen(int type)
{
    const SOCKET sock = WSASocketW(AF_INET, type, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (sock == INVALID_SOCKET)
        return -1;
    if (type == SOCK_DGRAM)
        IgnoreBounces(sock);
    return static_cast<MsSocket>(sock);
}

int NativeHostName(char* name, std::size_t size)
{
    return gethostname(name, static_cast<int>(size));
}

int NativeSetBlocking(MsSocket sock, bool blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(Native(sock), FIONBIO, &nonBlocking);
}

int NativeSetNoDelay(MsSocket sock)
{
    const BOOL on = TRUE;
    return setsockopt(Native(sock), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

int NativeSend(MsSocket sock, const MsIoVec* pieces, std::size_t count, const NativeAddress* to)
{
    auto buffers = ToBuffers(pieces, count);
    DWORD sent = 0;
    const int result = WSASendTo(Native(sock), buffers.data(), static_cast<DWORD>(count), &sent, 0,
                                 to ? to->Get() : nullptr, to ? to->Length() : 0, nullptr, nullptr);
    return result == 0 ? static_cast<int>(sent) : -1;
}

int NativeReceive(MsSocket sock, const MsIoBuf* pieces, std::size_t count, Endpoint* from, bool& truncated)
{
    auto buffers = ToBuffers(pieces, count);
    sockaddr_in sender{};
    int senderLength = sizeof sender;
    DWORD received = 0;
    DWORD flags = 0;
    const int result = WSARecvFrom(Native(sock), buffers.data(), static_cast<DWORD>(count), &received, &flags,
                                   from ? reinterpret_cast<sockaddr*>(&sender) : nullptr,
                                   from ? &senderLength : nullptr, nullptr, nullptr);
    truncated = result != 0 && WSAGetLastError() == WSAEMSGSIZE;
    if (result != 0 && !truncated)
        return -1;
    if (truncated) {
        // The buffers are full, but a failed call does not say so.
        received = 0;
        for (const WSABUF& buffer : buffers)
            received += buffer.len;
    }
    if (from)
        *from = {ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)};
    return static_cast<int>(received);
}

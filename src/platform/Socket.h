// IPv4 sockets. No socket made here is 0 or takes a standard stream's place, is inherited by child processes, or raises
// a signal when its peer has gone. A call that a signal interrupts is made again. Any thread.
#pragma once

#include "platform/Ipv4.h"

#include <event2/util.h>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

/// Signed and wide enough for the system's sockets. 0 and below mean "none".
using MsSocket = evutil_socket_t;

/// One piece of a vectored send.
struct MsIoVec {
    const void* data;
    std::size_t length;
};

/// One piece of a vectored receive.
struct MsIoBuf {
    void* data;
    std::size_t length;
};

/// Starts the system's socket library; returns its error code, 0 on success. Calls nest, each with its own stop.
int SocketLibraryStart();
int SocketLibraryStop();

/// Keeps the socket library running for as long as it lives. False when it did not start.
class SocketLibraryUse {
public:
    SocketLibraryUse() = default;
    ~SocketLibraryUse()
    {
        if (m_bStarted)
            SocketLibraryStop();
    }
    SocketLibraryUse(const SocketLibraryUse&) = delete;
    SocketLibraryUse& operator=(const SocketLibraryUse&) = delete;

    explicit operator bool() const { return m_bStarted; }

private:
    bool m_bStarted = SocketLibraryStart() == 0;
};

/// A new socket, or 0.
MsSocket UDPOpen();
MsSocket TCPOpen();

/// Takes over a socket made elsewhere, such as by accept, and returns it under a number above 0; 0 on failure.
MsSocket AdoptSocket(MsSocket sock);

/// Two connected stream sockets, both blocking.
std::optional<std::array<MsSocket, 2>> OpenSockPair();

/// Shuts the socket down and closes it.
int CloseSock(MsSocket sock);
/// Closes both and sets them to 0.
void CloseSockPair(std::array<MsSocket, 2>& pair);

/// Binds to all local addresses.
bool BindSockPort(MsSocket sock, std::uint16_t port);
/// Text that is no address binds to all local addresses.
bool BindSockAddr(MsSocket sock, std::uint16_t port, std::string_view ip);
bool SetSockBroadcast(MsSocket sock, bool on);
void SetSockNoBlock(MsSocket sock);
void SetSockBlock(MsSocket sock);
/// Makes a TCP socket send small messages at once.
void SetSockNoDelay(MsSocket sock);
/// Returns 0 or -1; size receives what the system granted.
int SetSockRecvbuf(MsSocket sock, int& size);
/// Returns 0 or -1.
int GetSockLocalAddr(MsSocket sock, Endpoint& local);

/// These return the byte count, or -1.
int SendMs(MsSocket sock, const void* data, std::size_t length);
int RecvMs(MsSocket sock, void* buffer, std::size_t size);
int SendToMs(MsSocket sock, const void* data, std::size_t length, Endpoint to);
int SendToStrMs(MsSocket sock, const void* data, std::size_t length, std::string_view ip, std::uint16_t port);
/// A datagram longer than the buffer is cut to it.
int RecvFromMs(MsSocket sock, void* buffer, std::size_t size, Endpoint& from);

/// Over a blocking stream socket: move exactly this many bytes, in as many calls as it takes.
bool SendAll(MsSocket sock, const void* data, std::size_t length);
bool RecvAll(MsSocket sock, void* buffer, std::size_t size);

/// The most pieces that SendMsgMs and RecvMsgMs take.
constexpr std::size_t kMaxIoPieces = 8;

/// Sends the pieces as one datagram. Returns the byte count, 0 when the send would block, else -1.
int SendMsgMs(MsSocket sock, const MsIoVec* pieces, std::size_t count, Endpoint to);
/// Receives one datagram over the pieces. Returns the byte count, or -1 on an error or when it did not fit.
int RecvMsgMs(MsSocket sock, const MsIoBuf* pieces, std::size_t count, Endpoint& from);

/// Whether this thread's last failed socket call failed only because it would have had to wait.
/// After any other failed datagram receive (too long, or an earlier send bounced) more may be waiting.
bool SockWouldBlock();

/// The system's form of an address, for libevent calls that take one.
struct NativeAddress {
    explicit NativeAddress(Endpoint endpoint);
    const sockaddr* Get() const;
    int Length() const;

private:
    alignas(8) unsigned char m_bytes[16];
};

/// The endpoint of an IPv4 address handed over by libevent or the system; none for another family.
std::optional<Endpoint> ToEndpoint(const sockaddr* address);

/// The text of an IPv6 address handed over likewise; empty for another family.
std::string IPv6Text(const sockaddr* address);

/// The first IPv4 address of a name or dotted text, or 0. A name blocks for as long as the system's resolver takes.
std::uint32_t ResolveIPv4(const std::string& host);

/// Owns a socket and closes it.
class UniqueSocket {
public:
    UniqueSocket() = default;
    explicit UniqueSocket(MsSocket sock) : m_sock(sock) {}
    UniqueSocket(UniqueSocket&& other) noexcept : m_sock(other.Release()) {}
    UniqueSocket& operator=(UniqueSocket&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    ~UniqueSocket() { Reset(); }

    MsSocket Get() const { return m_sock; }
    explicit operator bool() const { return m_sock > 0; }
    MsSocket Release() { return std::exchange(m_sock, 0); }
    void Reset(MsSocket sock = 0)
    {
        if (const MsSocket old = std::exchange(m_sock, sock); old > 0)
            CloseSock(old);
    }

private:
    MsSocket m_sock = 0;
};

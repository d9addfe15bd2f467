#include "platform/NativeSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace {

template <class Call>
int Uninterrupted(Call call)
{
    ssize_t result = 0;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return static_cast<int>(result);
}

} // namespace

int SocketLibraryStart()
{
    return 0;
}

int SocketLibraryStop()
{
    return 0;
}

MsSocket AdoptSocket(MsSocket sock)
{
    if (sock < 0 || sock > STDERR_FILENO)
        return sock < 0 ? 0 : sock;
    // The host has closed a standard stream. To our callers 0 means "none", and log lines are written to 1 and 2.
    const int moved = fcntl(sock, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(sock);
    errno = error;
    return moved < 0 ? 0 : moved;
}

std::optional<std::array<MsSocket, 2>> OpenSockPair()
{
    std::array<MsSocket, 2> pair{};
    if (evutil_socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.data()) != 0)
        return std::nullopt;
    pair = {AdoptSocket(pair[0]), AdoptSocket(pair[1])};
    if (pair[0] > 0 && pair[1] > 0)
        return pair;
    CloseSockPair(pair);
    return std::nullopt;
}

bool SockWouldBlock()
{
    return errno == EAGAIN;
}

MsSocket NativeOpen(int type)
{
    const MsSocket sock = AdoptSocket(socket(AF_INET, type | SOCK_CLOEXEC, 0));
    return sock > 0 ? sock : -1;
}

int NativeHostName(char* name, std::size_t size)
{
    return gethostname(name, size);
}

int NativeSetBlocking(MsSocket sock, bool blocking)
{
    const int flags = fcntl(sock, F_GETFL);
    return flags < 0 ? -1 : fcntl(sock, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

int NativeSetNoDelay(MsSocket sock)
{
    const int on = 1;
    return setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int NativeSend(MsSocket sock, const MsIoVec* pieces, std::size_t count, const NativeAddress* to)
{
    iovec vectors[kMaxIoPieces];
    for (std::size_t i = 0; i < count; ++i)
        vectors[i] = {const_cast<void*>(pieces[i].data), pieces[i].length};
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = count;
    if (to) {
        message.msg_name = const_cast<sockaddr*>(to->Get());
        message.msg_namelen = static_cast<socklen_t>(to->Length());
    }
    return Uninterrupted([&] { return sendmsg(sock, &message, MSG_NOSIGNAL); });
}

int NativeReceive(MsSocket sock, const MsIoBuf* pieces, std::size_t count, Endpoint* from, bool& truncated)
{
    iovec vectors[kMaxIoPieces];
    for (std::size_t i = 0; i < count; ++i)
        vectors[i] = {pieces[i].data, pieces[i].length};
    sockaddr_in sender{};
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = count;
    if (from) {
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
    }
    const int received = Uninterrupted([&] { return recvmsg(sock, &message, 0); });
    truncated = received >= 0 && (message.msg_flags & MSG_TRUNC) != 0;
    if (from && received >= 0)
        *from = {ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)};
    return received;
}

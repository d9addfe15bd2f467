#include "platform/LocalAddress.h"

#include "platform/NativeSocket.h"

#include <memory>

int HostAddresses(std::vector<std::uint32_t>& addresses)
{
    char name[256] = {};
    if (NativeHostName(name, sizeof name - 1) != 0)
        return EVUTIL_SOCKET_ERROR();
    evutil_addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    evutil_addrinfo* list = nullptr;
    if (const int error = evutil_getaddrinfo(name, nullptr, &hints, &list); error != 0)
        return error;
    const std::unique_ptr<evutil_addrinfo, void (*)(evutil_addrinfo*)> owned(list, evutil_freeaddrinfo);
    for (; list; list = list->ai_next) {
        if (const std::optional<Endpoint> found = ToEndpoint(list->ai_addr))
            addresses.push_back(found->ip);
    }
    return 0;
}

std::uint32_t RouteSourceAddress(std::uint32_t destination)
{
    // Connecting a datagram socket picks the route and binds the socket to its address. Any port will do.
    const UniqueSocket sock(UDPOpen());
    const NativeAddress remote({destination, 53});
    Endpoint local;
    if (!sock || connect(sock.Get(), remote.Get(), remote.Length()) != 0 || GetSockLocalAddr(sock.Get(), local) != 0)
        return 0;
    return local.ip;
}

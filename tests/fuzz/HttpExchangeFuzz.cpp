// A what-is-my-address service on this machine that answers one query with the input, in pieces of the size that the
// first byte gives, and then closes. The query must send the request that the service expects, end at once when the
// service closes, and give an address that its reader finds in the response as it stood when the query took it.
#include "Fuzz.h"

#include "platform/Clock.h"
#include "sdk/startup/HttpResponse.h"
#include "sdk/startup/PublicAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::string_view kRequest = "GET http://127.0.0.1/ HTTP/1.1\r\nHOST: 127.0.0.1\r\n\r\n";
constexpr std::int64_t kLongestQueryMs = 3000 + 1000;

int Listener()
{
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Require(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(sock, 4) == 0);
    return sock;
}

void Serve(int listener, std::size_t pieceSize, std::string_view response)
{
    const int link = accept(listener, nullptr, nullptr);
    Require(link >= 0);
    std::string request;
    char buffer[256];
    for (ssize_t count = 0; request.size() < kRequest.size() && (count = recv(link, buffer, sizeof buffer, 0)) > 0;)
        request.append(buffer, static_cast<std::size_t>(count));
    Require(request == kRequest);
    for (std::size_t at = 0; at < response.size(); at += pieceSize) {
        const std::string_view piece = response.substr(at, pieceSize);
        if (send(link, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size()))
            break;
    }
    close(link);
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    return {
        std::string("\x05") + "HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n198.51.100.7\n",
        std::string("\x01") + "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n\r\n203.0.113.250\r\n\r\n",
        std::string("\xFF") + "HTTP/1.1 200 OK\r\ncontent-length:2\r\n\r\n1.2.3.4\n",
    };
}

void FuzzOne(std::string_view input)
{
    if (input.empty())
        return;
    const std::size_t pieceSize = static_cast<std::uint8_t>(input[0]) * 8 + 1;
    const std::string_view response = input.substr(1);

    // Listening before the query starts, which would otherwise find nobody at the port now and then.
    static const int listener = Listener();
    std::thread service(Serve, listener, pieceSize, response);
    const std::int64_t started = MonotonicMs();
    const std::string address = netaccess_p2pquorvasdk::httpRequestIp("127.0.0.1");
    Require(MonotonicMs() - started < kLongestQueryMs);
    service.join();

    // The query stops reading at a whole response, wherever the pieces happened to end; at the latest at the close.
    std::set<std::string> possible{"", netaccess_p2pquorvasdk::getIpFromHttpResponse(response)};
    for (std::size_t length = 1; length < response.size(); ++length) {
        if (netaccess_p2pquorvasdk::isWholeHttpResponse(response.substr(0, length)))
            possible.insert(netaccess_p2pquorvasdk::getIpFromHttpResponse(response.substr(0, length)));
    }
    Require(possible.count(address) == 1 && (address.empty() || isIpv4Text(address)));
}

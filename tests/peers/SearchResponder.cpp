#include "peers/SearchResponder.h"

namespace peers {
namespace {

UniqueSocket OpenSearchPort()
{
    UniqueSocket sock(UDPOpen());
    if (!BindSockPort(sock.Get(), kSearchPort))
        throw std::runtime_error("the search responder cannot have its port");
    SetSockNoBlock(sock.Get());
    return sock;
}

} // namespace

SearchResponder::SearchResponder(Site& site)
    : m_site(site), m_socket(OpenSearchPort()), m_readEvent(site.Ground(), m_socket.Get(), [this] { Receive(); })
{
}

void SearchResponder::SetAnswer(const std::string& key, std::string datagram, std::uint32_t fromIp)
{
    m_site.Run([&] {
        Send(datagram, fromIp);
        m_answers[key] = {std::move(datagram), fromIp};
    });
}

void SearchResponder::RemoveAnswer(const std::string& key)
{
    m_site.Run([&] { m_answers.erase(key); });
}

bool SearchResponder::Send(std::string_view datagram, std::uint32_t fromIp)
{
    return m_site.Ask([&] {
        // The searcher takes a device's address from the datagram's source.
        const UniqueSocket sock(UDPOpen());
        return m_lastSearcher.port != 0 && BindSockAddr(sock.Get(), 0, MsIPv4IntToStr(fromIp)) &&
               SendToMs(sock.Get(), datagram.data(), datagram.size(), m_lastSearcher) >= 0;
    });
}

void SearchResponder::Receive()
{
    char buffer[2048];
    Endpoint from;
    const int length = RecvFromMs(m_socket.Get(), buffer, sizeof buffer, from);
    if (length < 0)
        return;

    const std::string search(buffer, static_cast<std::size_t>(length));
    m_lastSearcher = from;
    if (search == R"({"AllSearch":true})") {
        for (const auto& [key, answer] : m_answers)
            Send(answer.datagram, answer.fromIp);
    }
    m_site.Note(searches, search);
}

} // namespace peers

#include "peers/UdpPort.h"

#include "runtime/sct/Sct.h"
#include "support/Process.h"

namespace peers {

UdpPort::UdpPort(Site& site, Endpoint address, Receiver receiver, Acceptor acceptor)
    : m_site(site),
      m_receiver(std::move(receiver)),
      m_acceptor(std::move(acceptor)),
      m_owned(UDPOpen()),
      m_sock(m_owned.Get())
{
    // Under Wine two loopback addresses can have the same port only by sharing it.
    if (const int on = 1; UnderWine() && address.port != 0)
        setsockopt(m_sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    if (!BindSockAddr(m_sock, address.port, MsIPv4IntToStr(address.ip)) || GetSockLocalAddr(m_sock, m_address) != 0)
        throw std::runtime_error("cannot bind UDP to " + MsIPv4IntToStr(address.ip));
    SetSockNoBlock(m_sock);
    if (m_acceptor)
        Listen();
    else
        m_readEvent.emplace(site.Ground(), m_sock, [this] { Read(); });
}

void UdpPort::Listen()
{
    constexpr int kBacklog = 256;
    const auto onAccept = [](ServerMs*, ClientMs* ms, Endpoint, void* self) {
        static_cast<UdpPort*>(self)->m_acceptor(ClientMsPtr(ms));
    };
    const auto onForeign = [](std::uint16_t, MsSocket, std::string_view bytes, Endpoint from, void* self) {
        static_cast<UdpPort*>(self)->Deliver({from, std::string(bytes)});
    };
    m_pListener.reset(ServerMsNew(m_site.Ground(), onAccept, nullptr, this, kBacklog, m_sock, ClientMsUdt));
    if (!m_pListener)
        throw std::runtime_error("cannot listen for reliable UDP");
    SctAdoptPort(m_owned.Release(), onForeign, this);
}

UdpPort::~UdpPort()
{
    // Connections that are still closing keep the transport's port open.
    if (m_pListener)
        SctAdoptPort(
            m_sock, [](std::uint16_t, MsSocket, std::string_view, Endpoint, void*) {}, nullptr);
}

void UdpPort::Read()
{
    char buffer[2048];
    Endpoint from;
    const int length = RecvFromMs(m_sock, buffer, sizeof buffer, from);
    if (length >= 0)
        Deliver({from, std::string(buffer, static_cast<std::size_t>(length))});
}

void UdpPort::Deliver(const Datagram& datagram)
{
    if (m_receiver)
        m_receiver(datagram);
    else
        m_site.Note(datagrams, datagram);
}

void UdpPort::Send(std::string_view bytes, Endpoint to) const
{
    SendToMs(m_sock, bytes.data(), bytes.size(), to);
}

std::vector<Datagram> UdpPort::TakeAll()
{
    // Loopback keeps the order, so a mark sent now arrives behind all the rest.
    const std::string mark = "mark";
    Send(mark, m_address);
    std::vector<Datagram> taken;
    for (auto next = datagrams.Take(); next && next->bytes != mark; next = datagrams.Take())
        taken.push_back(std::move(*next));
    return taken;
}

} // namespace peers

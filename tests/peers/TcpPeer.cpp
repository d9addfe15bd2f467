#include "peers/TcpPeer.h"

#include "peers/Wire.h"

namespace peers {

TcpPeer::TcpPeer(Site& site, std::string name, Endpoint address)
    : m_site(site), m_strName(std::move(name)), m_address(address)
{
    m_address.port = Listen();
}

std::uint16_t TcpPeer::Listen()
{
    constexpr int kBacklog = 1024;
    const auto onAccept = [](ServerMs*, ClientMs* ms, Endpoint, void* self) {
        static_cast<TcpPeer*>(self)->Accept(ClientMsPtr(ms));
    };

    UniqueSocket sock(TCPOpen());
    evutil_make_listen_socket_reuseable(sock.Get());
    SetSockNoBlock(sock.Get());
    Endpoint bound;
    if (BindSockAddr(sock.Get(), m_address.port, MsIPv4IntToStr(m_address.ip)) &&
        GetSockLocalAddr(sock.Get(), bound) == 0)
        m_pListener.reset(ServerMsNew(m_site.Ground(), onAccept, nullptr, this, kBacklog, sock.Get(), ClientMsTcp));
    if (!m_pListener)
        throw std::runtime_error(m_strName + " cannot listen on port " + std::to_string(m_address.port));
    sock.Release();
    return bound.port;
}

void TcpPeer::Accept(ClientMsPtr ms)
{
    const LinkId id = ++m_nAccepted;
    const LinkPtr link = m_links[id] = Link::Adopt(m_site, m_strName, std::move(ms));
    link->Delay(m_delay);
    link->OnBytes([this, id](std::string_view bytes) { return OnBytes(id, bytes); });
    link->OnEnd([this, id] {
        m_links.erase(id);
        OnEnd(id);
    });
}

void TcpPeer::Refuse(bool refuse)
{
    m_site.Run([&] {
        if (refuse)
            m_pListener.reset();
        else if (!m_pListener)
            Listen();
    });
}

void TcpPeer::Silence(bool silent)
{
    m_site.Run([&] { m_bSilent = silent; });
}

void TcpPeer::Delay(std::chrono::milliseconds delay)
{
    m_site.Run([&] {
        m_delay = delay;
        ForEachLink([&](Link& link) { link.Delay(delay); });
    });
}

void TcpPeer::AnswerNextWith(std::string bytes, bool thenHangUp)
{
    m_site.Run([&] { m_cannedAnswers.push_back({std::move(bytes), thenHangUp}); });
}

void TcpPeer::Send(std::string_view bytes)
{
    ForEachLink([&](Link& link) { link.Send(bytes); });
}

void TcpPeer::HangUp()
{
    ForEachLink(&Link::Close);
}

void TcpPeer::Abort()
{
    ForEachLink(&Link::Abort);
}

std::size_t TcpPeer::OpenLinks() const
{
    return m_site.Ask([&] { return m_links.size(); });
}

void TcpPeer::ForEachLink(const std::function<void(Link&)>& action)
{
    m_site.Run([&] {
        const auto links = m_links; // the action may end them
        for (const auto& [id, link] : links)
            action(*link);
    });
}

std::size_t TcpPeer::OnBytes(LinkId id, std::string_view bytes)
{
    const auto frame = FirstLinkFrame(bytes);
    if (!frame)
        return 0;
    if (*frame != LinkFrame({})) {
        if (Admit(id, *frame))
            OnFrame(id, *frame);
    } else {
        if (!m_bSilent)
            SendTo(id, *frame);
        ++m_nHeartbeats;
    }
    return frame->size();
}

bool TcpPeer::Admit(LinkId id, std::string_view message)
{
    m_site.Note(rawMessages, std::string(message));
    if (m_cannedAnswers.empty())
        return !m_bSilent;

    const CannedAnswer answer = std::move(m_cannedAnswers.front());
    m_cannedAnswers.pop_front();
    SendTo(id, answer.bytes);
    if (answer.thenHangUp)
        Find(id)->Close();
    return false;
}

LinkPtr TcpPeer::Find(LinkId id) const
{
    const auto found = m_links.find(id);
    return found == m_links.end() ? nullptr : found->second;
}

void TcpPeer::SendTo(LinkId id, std::string_view bytes) const
{
    if (const LinkPtr link = Find(id))
        link->Send(bytes);
}

LinkPtr TcpPeer::Release(LinkId id)
{
    LinkPtr link = Find(id);
    m_links.erase(id);
    link->OnEnd(nullptr);
    link->Delay(0ms);
    return link;
}

} // namespace peers

// What every listening peer has: its port, its client links, and the faults that a test can give it.
#pragma once

#include "peers/Link.h"
#include "runtime/ServerMs.h"

#include <map>
#include <optional>

namespace peers {

class TcpPeer {
public:
    virtual ~TcpPeer() = default;

    Endpoint Address() const { return m_address; }

    /// While on, nothing listens on the port. Links that are open stay.
    void Refuse(bool refuse = true);
    /// While on, messages are filed in rawMessages and nothing else is done; heartbeats go unanswered.
    void Silence(bool silent = true);
    /// Whatever is sent on a client link from now on waits this long.
    void Delay(std::chrono::milliseconds delay);
    /// The next message is not acted on; these bytes go back in its place. Several calls queue up.
    void AnswerNextWith(std::string bytes, bool thenHangUp = false);
    /// Sends the bytes on every client link.
    void Send(std::string_view bytes);
    /// Closes every client link after what was sent: the client reads an end of file.
    void HangUp();
    /// Resets every client link: the client reads an error.
    void Abort();

    std::size_t OpenLinks() const;
    /// Connections accepted so far.
    std::size_t Accepted() const { return m_nAccepted; }
    /// Heartbeats received so far. They are not filed as messages.
    std::size_t Heartbeats() const { return m_nHeartbeats; }

    /// Every message of the clients, byte for byte with its framing.
    Inbox<std::string> rawMessages;

protected:
    using LinkId = std::uint32_t;

    /// Port 0 takes any free one. Throws when the address cannot be had.
    TcpPeer(Site& site, std::string name, Endpoint address);

    /// As Link::Reader. The default cuts link frames, answers heartbeats and hands the rest to OnFrame.
    virtual std::size_t OnBytes(LinkId id, std::string_view bytes);
    virtual void OnFrame(LinkId /*id*/, std::string_view /*frame*/) {}
    virtual void OnEnd(LinkId /*id*/) {}

    /// Files the message. False when a fault has dealt with it.
    bool Admit(LinkId id, std::string_view message);
    /// Null once the link has ended.
    LinkPtr Find(LinkId id) const;
    void SendTo(LinkId id, std::string_view bytes) const;
    /// The link stops being a client link and goes to the caller.
    LinkPtr Release(LinkId id);

    Site& m_site;

private:
    struct CannedAnswer {
        std::string bytes;
        bool thenHangUp;
    };

    /// Returns the port.
    std::uint16_t Listen();
    void Accept(ClientMsPtr ms);
    void ForEachLink(const std::function<void(Link&)>& action);

    std::string m_strName;
    Endpoint m_address;
    ServerMsPtr m_pListener;
    std::map<LinkId, LinkPtr> m_links;
    std::deque<CannedAnswer> m_cannedAnswers;
    std::chrono::milliseconds m_delay{0};
    bool m_bSilent = false;
    std::atomic<std::uint32_t> m_nAccepted{0};
    std::atomic<std::size_t> m_nHeartbeats{0};
};

} // namespace peers

// The TCP connection under each signalling link: it finds the peer's address without blocking the loop, connects, and
// cuts the incoming bytes into frames. Belongs to its Ground.
#pragma once

#include "runtime/ClientMs.h"
#include "runtime/DnsEvent.h"
#include "runtime/Lifetime.h"
#include "signalling/LinkFrame.h"

enum class LinkLoss {
    Unresolved,   ///< The peer's name was not found.
    NotConnected, ///< The connection did not come up.
    Closed,       ///< The peer closed it.
    BadLength,    ///< A frame announced an impossible length.
    Broken,       ///< A read failed or timed out.
};

class FramedLink {
public:
    /// Each call may close, reopen or destroy the link. None comes from inside a call of the link.
    class Listener {
    public:
        virtual void OnConnected() = 0;
        /// One whole frame, its length in front; a heartbeat is only that length. It stays valid for the whole call.
        virtual void OnFrame(std::string_view frame) = 0;
        /// The link is closed already.
        virtual void OnLost(LinkLoss loss) = 0;

    protected:
        ~Listener() = default;
    };

    /// Without a resolver only dotted addresses can be reached.
    FramedLink(GroundMs* ground, DnsEvent* resolver, Listener& listener);
    ~FramedLink() { Close(); }
    FramedLink(const FramedLink&) = delete;
    FramedLink& operator=(const FramedLink&) = delete;

    /// Starts connecting to a name or a dotted address, in place of any earlier connection. The time-out limits the
    /// connect and every silence after it. Returns 0, or -1 when nothing was started.
    int Open(const std::string& host, std::uint16_t port, MsTimeout readTimeout);

    /// The listener hears nothing more of this connection.
    void Close();

    /// From Open until Close or a loss.
    bool IsOpen() const { return m_pClient || m_nLookup != 0; }
    bool IsConnected() const { return m_bIsConnected; }

    /// These three need a connected link.
    void SetReadTimeout(MsTimeout timeout);
    /// Queues whole frames. Returns 0 or -1.
    int Write(std::string_view frames);
    /// This end's dotted address; empty when the system does not tell it.
    std::string LocalIp() const;

private:
    void OnResolved(int errCode, const std::vector<DnsAddress>& addresses);
    int Connect(const std::string& ip);
    void OnEvent(short events);
    void ReadFrames();
    void Lose(LinkLoss loss);

    GroundMs* const m_pGround;
    DnsEvent* const m_pResolver;
    Listener& m_listener;
    std::uint16_t m_nPort = 0;
    MsTimeout m_readTimeout{};
    int m_nLookup = 0;
    ClientMsPtr m_pClient;
    bool m_bIsConnected = false;
    /// The length of the frame whose body is awaited; 0 while a head is awaited.
    std::uint32_t m_nMsgLen = 0;
    /// Ends with the connection, so that its reader stops when a listener closes or destroys the link.
    std::optional<Lifetime> m_connection;
};

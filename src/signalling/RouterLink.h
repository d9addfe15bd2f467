// What the gateway link and the local-network link have in common: a login, heartbeats, device messages matched to
// the requests that wait for them, and one report of each loss. Belongs to the "ClientCore" loop.
#pragma once

#include "signalling/FramedLink.h"
#include "signalling/LinkCodes.h"
#include "signalling/PendingRequests.h"
#include "signalling/Records.h"

class RouterLink : private FramedLink::Listener {
public:
    /// The id that the peer gave this client; 0 while not logged in.
    std::uint32_t GetLoginId() const { return m_nLoginId; }

    /// Closes the link and drops its pending requests, without any callback.
    virtual void Disconnect();

protected:
    /// What differs between the kinds of link.
    struct Profile {
        /// For log lines: who is at the other end, and where a device request went.
        const char* peer;
        std::string destination;
        /// The longest silence before and after the login.
        MsTimeout loginTimeout;
        MsTimeout idleTimeout;
        std::chrono::seconds heartbeatInterval;
        LinkCode notConnected;
        LinkCode closed;
        LinkCode badLength;
        LinkCode brokenBeforeLogin;
        LinkCode broken;
    };

    /// What became of a device's message.
    enum class Delivery {
        Done,         ///< Nothing is left to do, and the link may have been destroyed.
        Unsolicited,  ///< It answers no pending request.
        SessionReset, ///< It says that the device has reset the session; its request stays pending.
    };

    RouterLink(GroundMs* ground, DnsEvent* resolver, const Profile& profile);
    ~RouterLink() = default;

    /// A frame that is not a heartbeat.
    virtual void OnMessage(std::string_view frame) = 0;
    /// The link is closed already and its requests are dropped.
    virtual void ReportLoss(int code) = 0;

    /// Starts connecting, in place of any earlier connection. Returns 0 or -1.
    int Open(const std::string& host, std::uint16_t port);
    /// Disconnects and reports the loss, which may destroy the link.
    void TearDown(LinkCode code);

    /// Logs in and starts the heartbeats, or tears the link down and gives nothing.
    std::optional<LoginResp> AcceptLogin(std::string_view payload);

    /// The encoded message, with the routing fields of msg; empty when it may not be sent.
    std::string EncodeTransMsg(TransMessage msg, int seq, int command, std::string_view payload) const;

    /// Tears the link down and gives nothing when the payload does not decode.
    std::optional<TransMessage> DecodeTransMsg(std::string_view payload);
    /// Hands the message to the request that is pending under the key.
    Delivery Deliver(std::uint64_t key, const TransMessage& msg);

    FramedLink m_link;
    PendingRequests m_transRequests;

private:
    void OnFrame(std::string_view frame) final;
    void OnLost(LinkLoss loss) final;
    void SendHeartbeat();

    const Profile m_profile;
    std::uint32_t m_nLoginId = 0;
    Timer m_heartbeat;
};

// A direct link to one device on the local network, in place of the gateway. Its login carries no credentials; those
// come with the request that builds the session. Belongs to the "ClientCore" loop.
#pragma once

#include "runtime/containers/CmdTbl.h"
#include "signalling/RouterLink.h"

/// No sending operation ever ends the link or calls back.
class ClientToLocalDev final : public RouterLink {
public:
    /// Each call may destroy the link; its arguments stay valid even then.
    class ToLocalDevCallback {
    public:
        virtual ~ToLocalDevCallback() = default;
        /// Once for each loss. The pending requests have been dropped uncalled.
        virtual void LocalDevDisconnectCb(const std::string& deviceId, int nErrCode) = 0;
        /// The link has logged in.
        virtual void LocalDevConnectedCb(const std::string& deviceId, const std::string& devIp,
                                         std::uint16_t devTcpPort) = 0;
        /// A message that answers no pending request.
        virtual void RecvedDeviceMessageCb(const std::string& deviceId, const TransMessage& msg) = 0;
        virtual void DevLocalSessionResetCb(const std::string& deviceId) = 0;
    };

    ClientToLocalDev(std::string deviceId, GroundMs* ground, DnsEvent* resolver, ToLocalDevCallback& callback);

    /// Starts connecting and logging in, unless the link is open already. On -1 nothing is called back.
    int ConnectToLocalDev(const std::string& ip, std::uint16_t port);

    /// Sends under the link's login id, whatever sender msg names. Returns the encoded message's length, or -1.
    int SendMsgToDevice(TransMessage msg, int seq, int command, std::string_view payload);
    /// The same as a request. Returns the request number, or 0 when no request is pending for it.
    std::uint64_t RequestToDevice(const TransMessage& msg, int seq, int command, std::string_view payload,
                                  const AnswerWait& wait);

    /// Returns 0, or -1 when the request is not pending. Nobody is called back.
    int CancelRequest(std::uint64_t key) { return m_transRequests.Cancel(key); }

private:
    void OnConnected() override;
    void OnMessage(std::string_view frame) override;
    void ReportLoss(int code) override;

    int SendRouterMsg(std::uint16_t command, std::string payload);
    void GotLoginResp(std::string_view payload);
    void GotHeartbeatResp(std::string_view payload);
    void GotDeviceMessage(std::string_view payload);

    /// A copy, for calls that may destroy the link.
    std::string DeviceId() const { return m_strDeviceId; }

    const std::string m_strDeviceId;
    ToLocalDevCallback& m_callback;
    CmdTbl<std::string_view> m_handlers;
    std::string m_strDevIP;
    std::uint16_t m_nDevTcpPort = 0;
};

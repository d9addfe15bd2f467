// The one long-lived link to the user gateway, through which all device messages of the cloud road are routed.
// Belongs to the "ClientCore" loop.
#pragma once

#include "runtime/containers/CmdTbl.h"
#include "signalling/RouterLink.h"

/// Device messages up to this number are ready-made event texts, and never answers.
constexpr int kLastEventTextCmdId = 254;

/// Request ids run from 1 to 0x7FFFFFFF and then start again at 1.
constexpr std::int32_t NextRequestId(std::int32_t last)
{
    return last % INT32_MAX + 1;
}

/// No sending operation ever ends the link or calls back.
class ClientToGateway final : public RouterLink {
public:
    /// Each call but the first may disconnect, reconnect or destroy the link.
    class ToGatewayCallback {
    public:
        virtual ~ToGatewayCallback() = default;
        /// Returns 0 when it has filled the request.
        virtual int GetLoginInfoCb(LoginReq& req) = 0;
        /// Once for each loss. The pending requests have been dropped uncalled.
        virtual void GatewayDisconnectCb(int nErrCode) = 0;
        virtual void GatewayLandedCb() = 0;
        /// A device's message that answers no pending request.
        virtual void RecvedTransMessageCb(const TransMessage& msg) = 0;
        virtual void DevSessionResetCb(std::uint32_t deviceLoginId) = 0;
        /// Follows GatewayLandedCb.
        virtual void GotTransPortCb(std::uint32_t transPort) = 0;
    };

    ClientToGateway(GroundMs* ground, DnsEvent* resolver, ToGatewayCallback& callback);

    /// Starts connecting and logging in. On -1 nothing was started and nothing is called back.
    /// isUseSSL only selects the servant name.
    int AsynConnectToGateway(const std::string& address, std::uint16_t port, bool isUseSSL);
    void Disconnect() override;

    /// A message to the gateway itself; it needs a connection. Returns the payload's length, or -1.
    int SendMsgToGateway(std::uint16_t routerType, std::uint16_t command, std::string_view payload);
    /// A message to the device that msg addresses; it needs the login. Returns the encoded message's length, or -1.
    int SendTransMsgToGateway(const TransMessage& msg, int seq, int command, std::string_view payload);

    /// The same two as requests. Each returns the request number, or 0 when no request is pending for it.
    std::uint64_t RequestToGateway(std::uint16_t routerType, std::uint16_t command, std::string_view payload,
                                   const AnswerWait& wait);
    std::uint64_t ReqTransMsgToGateway(const TransMessage& msg, int seq, int command, std::string_view payload,
                                       const AnswerWait& wait);

    /// Each returns 0, or -1 when the request is not pending. Nobody is called back.
    int CancelRequest(std::uint64_t key) { return m_requests.Cancel(key); }
    int CancelTransRequest(std::uint64_t key) { return m_transRequests.Cancel(key); }

private:
    void OnConnected() override;
    void OnMessage(std::string_view frame) override;
    void ReportLoss(int code) override { m_callback.GatewayDisconnectCb(code); }

    // The handlers take the router message's payload and the packet's return value.
    void GotServerCloseMsg(std::string_view payload, int returned);
    void GotLoginResp(std::string_view payload, int returned);
    void GotHeartbeatResp(std::string_view payload, int returned);
    void GotTransMessage(std::string_view payload, int returned);
    void GotTransMessageAck(std::string_view payload, int returned);
    void ResetDeviceSession(std::uint32_t deviceLoginId);

    ToGatewayCallback& m_callback;
    CmdTbl<std::string_view, int> m_handlers;
    const char* m_gatewayServantName = "";
    /// The id of the last packet sent on this connection.
    std::int32_t m_nRequestId = 0;
    PendingRequests m_requests;
    Lifetime m_lifetime;
};

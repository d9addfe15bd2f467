// The two transports that the client core puts under its device sessions. All on the "ClientCore" loop.
#pragma once

#include "session/Session.h"

class DvClientCore;

/// What is the same on both roads.
class CoreSessionCallback : public Session::SessionCallback {
public:
    explicit CoreSessionCallback(DvClientCore& core) : m_core(core) {}

    void SessionBuildResultCb(const std::string& deviceId, bool ok, int code) final;
    /// A link connects over IPv4 only, so no session ever has an IPv6 peer.
    bool SessionIsIPV6Cb() final { return false; }

protected:
    DvClientCore& m_core;
};

/// Through the user gateway.
class CloudSessionCallback final : public CoreSessionCallback {
public:
    using CoreSessionCallback::CoreSessionCallback;

    int SessionCloseCb(const std::string& deviceId) override;
    int SessionSendRouterMsgCb(int routerType, int command, std::string_view payload) override;
    int SessionSendMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload) override;
    std::uint64_t SessionReqMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload, bool oneShot,
                                  RequestTimeout timeout, DvClient::ReqMsgRespCallback* cb) override;
    int SessionCancelReqMsgCb(const std::string& deviceId, std::uint64_t nReqNum) override;
    void SessionGetGatewayAddrCb(std::string& outAddr, int& outPort) override;
    void SessionGetTransPortCb(int& outPort) override;
};

/// Through the device's own link on the local network. There is no gateway on this road.
class LocalSessionCallback final : public CoreSessionCallback {
public:
    using CoreSessionCallback::CoreSessionCallback;

    int SessionCloseCb(const std::string& deviceId) override;
    int SessionSendRouterMsgCb(int /*routerType*/, int /*command*/, std::string_view /*payload*/) override
    {
        return -1;
    }
    int SessionSendMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload) override;
    std::uint64_t SessionReqMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload, bool oneShot,
                                  RequestTimeout timeout, DvClient::ReqMsgRespCallback* cb) override;
    int SessionCancelReqMsgCb(const std::string& deviceId, std::uint64_t nReqNum) override;
    void SessionGetGatewayAddrCb(std::string& /*outAddr*/, int& /*outPort*/) override {}
    void SessionGetTransPortCb(int& /*outPort*/) override {}
};

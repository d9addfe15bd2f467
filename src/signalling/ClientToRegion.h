// The first step of the cloud login: one connection to the region server and one question, where the gateway, the
// mapping server and the relay are. It never retries. Belongs to the "ClientCore" loop.
#pragma once

#include "runtime/containers/CmdTbl.h"
#include "signalling/FramedLink.h"
#include "signalling/Records.h"
#include "signalling/tars/TarsUniPacket.h"

class ClientToRegion final : private FramedLink::Listener {
public:
    /// An attempt ends with one of these calls. The link is closed by then, so either may start the next attempt.
    class ToRegionCallback {
    public:
        virtual ~ToRegionCallback() = default;
        virtual void FailedToRgnCb(int nErrCode) = 0;
        /// localIp is this host's address on the connection, or empty.
        virtual void GotRgnRespCb(const UserServiceAddr& addrs, const std::string& localIp) = 0;
    };

    ClientToRegion(GroundMs* ground, DnsEvent* resolver, ToRegionCallback& callback);

    /// Starts an attempt, in place of one that is under way. On -1 nothing was started and nothing is called back.
    /// isUseSSL only selects the servant name.
    int AsynConnectToRegion(const std::string& domain, std::uint16_t port, bool isUseSSL);

    /// Ends the attempt without a callback.
    void Disconnect() { m_link.Close(); }

private:
    void OnConnected() override;
    void OnFrame(std::string_view frame) override;
    void OnLost(LinkLoss loss) override;

    int GotUserServiceAddrResp(const tars::TarsUniPacket& answer);
    void Fail(int code);

    ToRegionCallback& m_callback;
    CmdTbl<const tars::TarsUniPacket&> m_handlers;
    const char* m_regionServantName = "";
    FramedLink m_link;
};

#include "session/media/VantriProLocalTcpConnection.h"

#include "session/VantriProSession.h"
#include "session/media/VantriProSubSession.h"
#include "signalling/DebugLog.h"
#include "signalling/LinkFrame.h"

namespace {

constexpr std::chrono::seconds kConnectTimeout{10};
constexpr SdkResultCode kLocalTcpConnectFailed = 500;

} // namespace

int VantriProLocalTcpConnection::ConnectToPeer(const std::string& ip, std::uint16_t port, bool bIsIPV6)
{
    return OpenTcpLink() ? Connect(ip, port, bIsIPV6, kConnectTimeout, &LocalTcpEventCb) : -1;
}

void VantriProLocalTcpConnection::LocalTcpEventCb(ClientMs*, short events, void* user)
{
    auto& self = FromUser<VantriProLocalTcpConnection>(user);
    if (events == kMsEventConnected)
        return self.OnLinkUp();
    LOG_DEBUG("nFlags: %x", events);
    self.Disconnect(kLocalTcpConnectFailed);
}

void VantriProLocalTcpConnection::OnLinkUp()
{
    LOG_DEBUG("device: %s, channel: %d local tcp connected!", m_session.DeviceId().c_str(), m_subSession.Channel());
    // The port also takes the device's signalling links, so the stream is opened in their framing.
    TransMessage open;
    open.nCmdId = kStreamTypeOpen;
    open.senderId = m_session.OwnLoginId();
    open.payload = OpenStreamRecord();
    Write(MakeLinkFrame(tars::Encode(RouterMsg{kRouterTransmit, kRouterTransmit, tars::Encode(open)})));
    Connected();
}

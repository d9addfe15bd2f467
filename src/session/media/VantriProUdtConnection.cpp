#include "session/media/VantriProUdtConnection.h"

#include "session/VantriProSession.h"
#include "session/media/VantriProSubSession.h"
#include "signalling/DebugLog.h"

namespace {

constexpr std::chrono::seconds kConnectTimeout{30};
constexpr SdkResultCode kUdtConnectFailed = 505;

} // namespace

int VantriProUdtConnection::ConnectToPeer(const std::string& ip, std::uint16_t port, bool bIsIPV6)
{
    const bool opened = m_sock > 0 ? OpenUdtLink(m_sock) : OpenOwnLink();
    return opened ? Connect(ip, port, bIsIPV6, kConnectTimeout, &UdtEventCb) : -1;
}

bool VantriProUdtConnection::OpenOwnLink()
{
    // Bound here, because for an unbound socket the transport would borrow the port of some other session.
    UniqueSocket sock(UDPOpen());
    if (!sock || !BindSockPort(sock.Get(), 0)) {
        LOG_ERROR("invalid udp socket!");
        return false;
    }
    SetSockNoBlock(sock.Get());
    if (!OpenUdtLink(sock.Get()))
        return false;
    // The transport closes it, once it has finished saying goodbye to the peer.
    sock.Release();
    return true;
}

void VantriProUdtConnection::UdtEventCb(ClientMs*, short events, void* user)
{
    auto& self = FromUser<VantriProUdtConnection>(user);
    if (events == kMsEventConnected)
        return self.OnLinkUp();
    LOG_DEBUG("nFlags: %x", events);
    self.Disconnect(kUdtConnectFailed);
}

void VantriProUdtConnection::OnLinkUp()
{
    LOG_DEBUG("device: %s, channel: %d p2p udt connected!", m_session.DeviceId().c_str(), m_subSession.Channel());
    WriteMessage(kStreamTypeOpen, OpenStreamRecord());
    Connected();
}

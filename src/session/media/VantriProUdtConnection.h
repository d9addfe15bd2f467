// A media link over reliable UDP, on the socket of the punched path. Belongs to "ClientCore".
#pragma once

#include "session/media/SubConnection.h"

class VantriProUdtConnection final : public SubConnection {
public:
    /// The socket is the transport's. Without one the link opens a socket of its own.
    VantriProUdtConnection(MsSocket sock, VantriProSubSession& subSession) : SubConnection(subSession), m_sock(sock) {}

    int ConnectToPeer(const std::string& ip, std::uint16_t port, bool bIsIPV6) override;

private:
    bool OpenOwnLink();
    static void UdtEventCb(ClientMs* ms, short events, void* user);
    void OnLinkUp();

    const MsSocket m_sock;
};

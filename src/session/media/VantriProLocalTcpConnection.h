// A media link straight to the device's TCP port, on the local network or through its router. Belongs to "ClientCore".
#pragma once

#include "session/media/SubConnection.h"

class VantriProLocalTcpConnection final : public SubConnection {
public:
    explicit VantriProLocalTcpConnection(VantriProSubSession& subSession) : SubConnection(subSession) {}

    int ConnectToPeer(const std::string& ip, std::uint16_t port, bool bIsIPV6) override;

private:
    static void LocalTcpEventCb(ClientMs* ms, short events, void* user);
    void OnLinkUp();
};

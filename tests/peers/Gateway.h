// The simulated user gateway. It logs clients in, tells them about devices, and routes transmit messages between the
// two. Devices log in on a port of their own, so the faults of TcpPeer touch clients only.
#pragma once

#include "peers/TcpPeer.h"
#include "peers/Wire.h"

namespace peers {

/// One router message of a client.
struct GatewayCall : RouterMessage {
    std::uint32_t link = 0;
    std::int32_t requestId = 0;
    std::string servant;
};

struct GatewayLogin {
    /// The login id that the client was given; each login gets a new one.
    std::uint32_t loginId = 0;
    std::string userName;
    int role = 0;
    std::string sdkVersion;
    std::string hardwareVersion;
    std::string firmwareVersion;
};

/// What the device information carries for a session to repeat in its transmit messages.
constexpr std::string_view kDeviceRouteText = "gate-7";
constexpr std::uint32_t kDeviceRouteNumber = 4711;

/// The payload of kDeviceInfoAnswer.
Record DeviceInfo(std::string_view deviceId, std::uint32_t deviceLoginId);

/// A whole frame as the gateway sends it.
std::string GatewayFrame(const RouterMessage& message, std::int32_t returnValue = 0, std::int32_t requestId = 0);

class Gateway : public TcpPeer {
public:
    using Script = std::function<void(const GatewayCall&)>;

    Gateway(Site& site, Endpoint address);
    ~Gateway() override;

    /// Where devices log in.
    Endpoint DeviceAddress() const;

    /// Calls with this command (kLogin, kDeviceInfo, or a device message number) go to the script, on the loop, in
    /// place of Serve. A null script restores the regular behaviour.
    void On(std::uint16_t command, Script script);
    /// Such calls are only filed; the test may Serve or Answer them later.
    void Ignore(std::uint16_t command);
    /// Such calls get this kRouterAnswer.
    void AnswerWith(std::uint16_t command, std::uint16_t answerCommand, std::string payload,
                    std::int32_t returnValue = 0);

    /// The regular behaviour.
    void Serve(const GatewayCall& call);
    void Answer(const GatewayCall& call, const RouterMessage& answer, std::int32_t returnValue = 0);

    /// The trans_port of later login answers; 0 at first.
    void SetTransPort(std::uint32_t port);
    /// Tells every client that the device has reset its sessions.
    void ReportReset(std::uint32_t deviceLoginId);
    /// Clients that are logged in now.
    std::size_t Clients() const;

    Inbox<GatewayCall> calls;
    Inbox<GatewayLogin> logins;

private:
    class DevicePort;

    void OnFrame(LinkId id, std::string_view frame) override;
    void OnEnd(LinkId id) override;
    void LogIn(const GatewayCall& call);
    void DescribeDevice(const GatewayCall& call);
    void RouteToDevice(const GatewayCall& call);
    void RouteToClient(const RouterMessage& message);

    std::unique_ptr<DevicePort> m_pDevicePort;
    std::map<std::uint16_t, Script> m_scripts;
    std::map<LinkId, std::uint32_t> m_loginIds;
    std::uint32_t m_nLastLoginId = 1000;
    std::uint32_t m_nTransPort = 0;
};

} // namespace peers

/*
 * Plays a gateway between clients and devices, which come in on two separate ports. A client's
 * frame is checked and filed in OnFrame, then goes to the test's script for its command or else to
 * Serve, which demands a login before anything else. Transmit messages pass through RouteToDevice
 * to the device port, and what devices send comes back through RouteToClient. Login ids tie the
 * sides together: the gateway maps client links to them, while the device port derives them from
 * its link ids. The public methods that touch shared state do so on the site's loop.
 */
#include "peers/Gateway.h"

namespace peers {
namespace {

constexpr const char* kPlainServant = "Quorva.UserGateWayServer.UnsslUserGateWayObj";
constexpr const char* kTlsServant = "Quorva.UserGateWayServer.UserGateWayObj";
constexpr const char* kFunction = "SendToRouter";
constexpr const char* kAttribute = "routerMsg";
constexpr std::int32_t kSessionWasReset = 3701;

} // namespace

Record DeviceInfo(std::string_view deviceId, std::uint32_t deviceLoginId)
{
    Record info;
    // Field 6 is 1 here for a device that is logged in; DescribeDevice sets it to 0 for one that
    // is not.
    info.Text(1, deviceId).Int(2, deviceLoginId).Text(3, kDeviceRouteText).Int(4, kDeviceRouteNumber);
    return info.Int(5, 9).Int(6, 1).Text(7, "2.4.0");
}

std::string GatewayFrame(const RouterMessage& message, std::int32_t returnValue, std::int32_t requestId)
{
    // The plain servant is named even when the call came in under the TLS one. Request id 0, the
    // default, marks messages that answer no call, such as those from devices.
    TupPacket packet{0, requestId, kPlainServant, kFunction, {{kAttribute, message.Nested()}}, {}};
    return packet.Returns(returnValue).Frame();
}

/// The devices' side: bare router messages in link frames.
class Gateway::DevicePort : public TcpPeer {
public:
    DevicePort(Site& site, Endpoint address, Gateway& gateway)
        : TcpPeer(site, "gateway's device port", address), m_gateway(gateway)
    {
    }

    /// 0 when the device is not logged in.
    std::uint32_t LoginIdOf(const std::string& deviceId) const
    {
        const auto found = m_devices.find(deviceId);
        // Entries outlast their links, so the link must be looked up too before the device counts
        // as logged in.
        return found != m_devices.end() && Find(found->second) ? kFirstLoginId + found->second : 0;
    }

    void Forward(std::uint32_t deviceLoginId, const RouterMessage& message) const
    {
        // Undoes the sum that made the login id: 0x80001003 stands for link 3.
        SendTo(deviceLoginId - kFirstLoginId, LinkFrame(message.Nested()));
    }

private:
    /// Above 2^31, where a client that takes login ids for signed numbers goes wrong.
    static constexpr std::uint32_t kFirstLoginId = 0x80001000;

    void OnFrame(LinkId id, std::string_view frame) override
    {
        const RouterMessage message = RouterMessage::Parse(LinkFrameBody(frame));
        if (message.type == kRouterTransmit)
            return m_gateway.RouteToClient(message);
        // Whatever is not a transmit message counts as a login, with the device id as its whole
        // payload. If the same device logs in again, its newer link replaces the old one.
        m_devices[message.payload] = id;
        Forward(kFirstLoginId + id, {kRouterAnswer, kLoginAnswer, LoginAnswer(kFirstLoginId + id)});
    }

    Gateway& m_gateway;
    std::map<std::string, LinkId> m_devices;
};

Gateway::Gateway(Site& site, Endpoint address)
    : TcpPeer(site, "gateway", address),
      m_pDevicePort(std::make_unique<DevicePort>(site, Endpoint{address.ip, 0}, *this))
{
}

// Defined here because the unique_ptr needs the complete DevicePort to destroy it.
Gateway::~Gateway() = default;

Endpoint Gateway::DeviceAddress() const
{
    return m_pDevicePort->Address();
}

void Gateway::On(std::uint16_t command, Script script)
{
    // The lambda refers to the arguments on this stack, so it relies on Run being done with it
    // before returning.
    m_site.Run([&] { m_scripts[command] = std::move(script); });
}

void Gateway::Ignore(std::uint16_t command)
{
    On(command, [](const GatewayCall&) {});
}

void Gateway::AnswerWith(std::uint16_t command, std::uint16_t answerCommand, std::string payload,
                         std::int32_t returnValue)
{
    const RouterMessage answer{kRouterAnswer, answerCommand, std::move(payload)};
    // The script owns its copy of the answer and gives it to any number of calls; Answer puts in
    // the link and request id of the call at hand.
    On(command, [this, answer, returnValue](const GatewayCall& call) { Answer(call, answer, returnValue); });
}

void Gateway::Answer(const GatewayCall& call, const RouterMessage& answer, std::int32_t returnValue)
{
    m_site.Run([&] { SendTo(call.link, GatewayFrame(answer, returnValue, call.requestId)); });
}

void Gateway::SetTransPort(std::uint32_t port)
{
    m_site.Run([&] { m_nTransPort = port; });
}

void Gateway::ReportReset(std::uint32_t deviceLoginId)
{
    // The return value tells the client of the reset, and the payload names the device. No call
    // asked for it, so the request id stays 0.
    Send(GatewayFrame({kRouterTransmitAck, 0, Record().Int(1, deviceLoginId).Nested()}, kSessionWasReset));
}

std::size_t Gateway::Clients() const
{
    return m_site.Ask([&] { return m_loginIds.size(); });
}

void Gateway::OnFrame(LinkId id, std::string_view frame)
{
    const TupPacket packet = TupPacket::Parse(frame);
    Require(packet.servant == kPlainServant || packet.servant == kTlsServant, "unknown servant");
    Require(packet.function == kFunction, "unknown function");
    Require(packet.packetType == 0 && packet.requestId > 0, "wrong packet type or request id");
    Require(packet.attributes.size() == 1 && packet.attributes.count(kAttribute) && packet.status.empty(),
            "a call holds something else than one \"routerMsg\"");

    const GatewayCall call{RouterMessage::Parse(packet.attributes.at(kAttribute)), id, packet.requestId,
                           packet.servant};
    // Filed before the script runs, so that a call which a script ignores can still be found by
    // the test.
    m_site.Note(calls, call);
    // Runs a copy, so that a script may replace itself through On without being destroyed while it
    // runs.
    if (const Script script = m_scripts[call.command])
        script(call);
    else
        Serve(call);
}

void Gateway::OnEnd(LinkId id)
{
    // Taking the entry out and reporting it are one step. A client that never logged in has no
    // entry, so the devices hear nothing of it.
    if (const auto client = m_loginIds.extract(id))
        m_pDevicePort->Send(LinkFrame(RouterMessage{0, kClientGone, LoginAnswer(client.mapped())}.Nested()));
}

void Gateway::Serve(const GatewayCall& call)
{
    m_site.Run([&] {
        // A test may serve a call long after it came, when its client has already gone.
        if (!Find(call.link))
            return;
        if (call.type == kRouterRequest && call.command == kLogin)
            return LogIn(call);
        Require(m_loginIds.count(call.link), "a call came before the login");
        if (call.type == kRouterTransmit)
            return RouteToDevice(call);
        Require(call.type == kRouterRequest && call.command == kDeviceInfo, "unknown router message");
        DescribeDevice(call);
    });
}

void Gateway::LogIn(const GatewayCall& call)
{
    const Record login = Record::ParseNested(call.payload, "-tiTTT");
    Require(!m_loginIds.count(call.link), "a second login came on one link");
    // Counts up and does not reuse ids, so a message for a client that has left cannot reach a
    // later one. The first login gets 1001.
    const std::uint32_t loginId = m_loginIds[call.link] = ++m_nLastLoginId;
    m_site.Note(logins, {loginId, login.TextAt(1), static_cast<int>(login.IntAt(2)), login.TextAt(3), login.TextAt(4),
                         login.TextAt(5)});
    Answer(call, {kRouterAnswer, kLoginAnswer, LoginAnswer(loginId, 1, m_nTransPort)});
}

void Gateway::DescribeDevice(const GatewayCall& call)
{
    const Record request = Record::ParseNested(call.payload, "-tii");
    Require(request.IntAt(2) == 1 && request.IntAt(3) == 1, "a device-information request's numbers are not 1");
    const std::uint32_t loginId = m_pDevicePort->LoginIdOf(request.TextAt(1));
    Record info = DeviceInfo(request.TextAt(1), loginId);
    // An unknown device is no error: the client gets an answer with login id 0 and field 6 set to
    // 0.
    if (loginId == 0)
        info.Int(6, 0);
    Answer(call, {kRouterAnswer, kDeviceInfoAnswer, info.Nested()});
}

void Gateway::RouteToDevice(const GatewayCall& call)
{
    const Transmit message = Transmit::Parse(call.payload);
    Require(message.number == call.command, "a transmit message's number differs from its router command");
    // The at cannot fail, because Serve has already checked that this link is logged in.
    Require(message.sender == m_loginIds.at(call.link), "a transmit message names another sender");
    // The acknowledgement goes out before the message is forwarded, so it comes ahead of the
    // device's reply. It says that the gateway took the message, not that a device got it.
    Answer(call, {kRouterTransmitAck, call.command, Record().Int(1, message.receiver).Nested()});
    m_pDevicePort->Forward(message.receiver, call);
}

void Gateway::RouteToClient(const RouterMessage& message)
{
    const std::uint32_t receiver = Transmit::Parse(message.payload).receiver;
    // The map is keyed by link, hence the search. A message for an id that no client holds is
    // dropped without a complaint.
    for (const auto& [link, loginId] : m_loginIds)
        if (loginId == receiver)
            SendTo(link, GatewayFrame(message));
}

} // namespace peers

#include "signalling/ClientToGateway.h"

#include "signalling/TryDecode.h"
#include "signalling/tars/TarsUniPacket.h"

#include <cinttypes>

namespace {

using namespace std::chrono_literals;

constexpr const char* kServant = "Quorva.UserGateWayServer.UserGateWayObj";
constexpr const char* kPlainServant = "Quorva.UserGateWayServer.UnsslUserGateWayObj";
constexpr const char* kFunction = "SendToRouter";
constexpr const char* kRouterAttribute = "routerMsg";

/// The return value of an acknowledgement which says that the addressed login id is no longer a device's.
constexpr int kAckDeviceGone = 3701;

bool IsFailure(int returned)
{
    if (returned != 0)
        LOG_ERROR("gateway server interface return code is error, ret: %d", returned);
    return returned != 0;
}

} // namespace

ClientToGateway::ClientToGateway(GroundMs* ground, DnsEvent* resolver, ToGatewayCallback& callback)
    : RouterLink(ground, resolver,
                 {"gateway server", "transmit to gateway", /*loginTimeout*/ 300s, /*idleTimeout*/ 300s,
                  /*heartbeatInterval*/ 200s, kGatewayNotConnected, kGatewayClosed, kLinkProtocolError,
                  kGatewayBrokenBeforeLogin, kGatewayBroken}),
      m_callback(callback),
      m_requests(ground, "to gateway")
{
    const auto add = [this](std::uint32_t key, void (ClientToGateway::*handler)(std::string_view, int)) {
        CmdTblAdd(m_handlers, CmdTblKeyOf(key), [this, handler](std::string_view payload, int returned) {
            (this->*handler)(payload, returned);
            return 0;
        });
    };
    add(kRouterServerClose, &ClientToGateway::GotServerCloseMsg);
    add(kRouterLoginResp, &ClientToGateway::GotLoginResp);
    add(kRouterHeartbeat, &ClientToGateway::GotHeartbeatResp);
    add(kRouterTransmit, &ClientToGateway::GotTransMessage);
    add(kRouterTransmitAck, &ClientToGateway::GotTransMessageAck);
}

int ClientToGateway::AsynConnectToGateway(const std::string& address, std::uint16_t port, bool isUseSSL)
{
    m_gatewayServantName = isUseSSL ? kServant : kPlainServant;
    LOG_DEBUG("SSL is %s, %s|%d|%s", isUseSSL ? "opened" : "closed", address.c_str(), port, m_gatewayServantName);
    return Open(address, port);
}

void ClientToGateway::Disconnect()
{
    RouterLink::Disconnect();
    m_nRequestId = 0;
    m_requests.Clear();
}

int ClientToGateway::SendMsgToGateway(std::uint16_t routerType, std::uint16_t command, std::string_view payload)
{
    if (!m_link.IsConnected())
        return REFUSE("m_bIsConnected : 0");
    if (payload.size() >= DATA_PACKAGE_MAX_SIZE)
        return REFUSE("message size is too large: %zu", payload.size());

    m_nRequestId = NextRequestId(m_nRequestId);
    tars::TarsUniPacket packet;
    packet.iRequestId = m_nRequestId;
    packet.sServantName = m_gatewayServantName;
    packet.sFuncName = kFunction;
    packet.put(kRouterAttribute, RouterMsg{routerType, command, std::string(payload)});
    LOG_DEBUG("Encode TarsUniPacket, %zu|%x|%x|%s|%s|%u", payload.size(), command, routerType, m_gatewayServantName,
              kFunction, GetLoginId());

    if (m_link.Write(packet.encode()) != 0)
        return REFUSE("SendMsgInt failed!");
    return static_cast<int>(payload.size());
}

int ClientToGateway::SendTransMsgToGateway(const TransMessage& msg, int seq, int command, std::string_view payload)
{
    const std::string encoded = EncodeTransMsg(msg, seq, command, payload);
    return encoded.empty() ? -1 : SendMsgToGateway(kRouterTransmit, static_cast<std::uint16_t>(command), encoded);
}

std::uint64_t ClientToGateway::RequestToGateway(std::uint16_t routerType, std::uint16_t command,
                                                std::string_view payload, const AnswerWait& wait)
{
    if (SendMsgToGateway(routerType, command, payload) < 0)
        return 0;
    return m_requests.Add(RequestKey(GetLoginId(), m_nRequestId), command, wait);
}

std::uint64_t ClientToGateway::ReqTransMsgToGateway(const TransMessage& msg, int seq, int command,
                                                    std::string_view payload, const AnswerWait& wait)
{
    if (SendTransMsgToGateway(msg, seq, command, payload) < 0)
        return 0;
    return m_transRequests.Add(RequestKey(msg.receiverId, seq), command, wait);
}

void ClientToGateway::OnConnected()
{
    LOG_DEBUG("connect to gateway server succeed!");
    LoginReq req;
    if (m_callback.GetLoginInfoCb(req) != 0 ||
        SendMsgToGateway(kRouterRequest, kRouterLoginReq, tars::Encode(req)) < 0) {
        LOG_ERROR("get Login Info fail!");
        TearDown(kGatewayNoLoginInfo);
    }
}

void ClientToGateway::OnMessage(std::string_view frame)
{
    tars::TarsUniPacket packet;
    if (!TryDecoding([&] { packet.decode(frame); }))
        return TearDown(kLinkProtocolError);
    if (packet.resultCode() != 0) {
        LOG_ERROR("tarsUniPackage resultCode is error, code: %d", packet.resultCode());
        return TearDown(kLinkProtocolError);
    }

    int returned = 0;
    RouterMsg msg;
    const auto readAttributes = [&] {
        returned = packet.returnValue();
        msg = packet.get<RouterMsg>(kRouterAttribute);
    };
    if (!TryDecoding(readAttributes))
        return TearDown(kLinkProtocolError);

    const std::uint16_t kind = msg.type == kRouterResponse ? msg.command : msg.type;
    if (CmdTblCall(m_handlers, CmdTblKeyOf(kind), msg.payload, returned) == 0)
        return;
    const std::uint64_t key = RequestKey(GetLoginId(), packet.iRequestId);
    if (!m_requests.Answer(key, kind, msg.payload))
        LOG_DEBUG("uReqRsp.nMsgNum: %d, uReqRsp.nReqRsp: %" PRIu64 ", command id: %d", packet.iRequestId, key, kind);
}

void ClientToGateway::GotServerCloseMsg(std::string_view payload, int /*returned*/)
{
    LogPrintHex(payload.data(), payload.size());
    TearDown(kGatewayClosed);
}

void ClientToGateway::GotLoginResp(std::string_view payload, int returned)
{
    if (IsFailure(returned))
        return TearDown(kLinkProtocolError);
    const auto resp = AcceptLogin(payload);
    if (!resp)
        return;

    LOG_DEBUG("login to gateway server succeed, login id: %u, trans_port: %u", resp->loginId, resp->trans_port);
    const auto alive = m_lifetime.Watch();
    m_callback.GatewayLandedCb();
    if (alive)
        m_callback.GotTransPortCb(resp->trans_port);
}

void ClientToGateway::GotHeartbeatResp(std::string_view payload, int /*returned*/)
{
    LOG_DEBUG("Recv HeartBeat Answer nLen: %zu", payload.size());
}

void ClientToGateway::GotTransMessage(std::string_view payload, int returned)
{
    if (IsFailure(returned))
        return TearDown(kLinkProtocolError);
    const auto msg = DecodeTransMsg(payload);
    if (!msg)
        return;

    const bool isEventText = msg->nCmdId <= std::uint32_t{kLastEventTextCmdId};
    const Delivery delivery = isEventText ? Delivery::Unsolicited : Deliver(RequestKey(msg->senderId, msg->seq), *msg);
    if (delivery == Delivery::Unsolicited)
        m_callback.RecvedTransMessageCb(*msg);
    else if (delivery == Delivery::SessionReset)
        ResetDeviceSession(msg->senderId);
}

void ClientToGateway::GotTransMessageAck(std::string_view payload, int returned)
{
    if (returned != kAckDeviceGone) {
        if (!IsFailure(returned))
            LOG_DEBUG("ret: %d", returned);
    } else if (const auto ack = TryDecode<TransAck>(payload)) {
        ResetDeviceSession(ack->deviceLoginId);
    }
}

void ClientToGateway::ResetDeviceSession(std::uint32_t deviceLoginId)
{
    LOG_DEBUG("reset device session: %u", deviceLoginId);
    m_callback.DevSessionResetCb(deviceLoginId);
}

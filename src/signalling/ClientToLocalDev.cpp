#include "signalling/ClientToLocalDev.h"

#include "signalling/IpAddrAbout.h"
#include "signalling/TryDecode.h"

using namespace std::chrono_literals;

ClientToLocalDev::ClientToLocalDev(std::string deviceId, GroundMs* ground, DnsEvent* resolver,
                                   ToLocalDevCallback& callback)
    : RouterLink(ground, resolver,
                 {"device", "to local device: " + deviceId, /*loginTimeout*/ 20s, /*idleTimeout*/ 30s,
                  /*heartbeatInterval*/ 15s, kLocalNotConnected, kLocalClosed, kLocalBadLength, kLocalBrokenBeforeLogin,
                  kLocalBroken}),
      m_strDeviceId(std::move(deviceId)),
      m_callback(callback)
{
    const auto add = [this](std::uint32_t key, void (ClientToLocalDev::*handler)(std::string_view)) {
        CmdTblAdd(m_handlers, CmdTblKeyOf(key), [this, handler](std::string_view payload) {
            (this->*handler)(payload);
            return 0;
        });
    };
    add(kRouterLoginResp, &ClientToLocalDev::GotLoginResp);
    add(kRouterHeartbeat, &ClientToLocalDev::GotHeartbeatResp);
    add(kRouterTransmit, &ClientToLocalDev::GotDeviceMessage);
}

int ClientToLocalDev::ConnectToLocalDev(const std::string& ip, std::uint16_t port)
{
    if (m_link.IsOpen()) {
        LOG_WARNING("device: %s has a link already", m_strDeviceId.c_str());
        return 0;
    }
    LOG_DEBUG("local device addr: %s:%d", ip.c_str(), port);
    if (IpAddrAbout::IsIPV6(ip))
        return REFUSE("Not support ipv6 now!");

    m_strDevIP = ip;
    m_nDevTcpPort = port;
    return Open(ip, port);
}

int ClientToLocalDev::SendMsgToDevice(TransMessage msg, int seq, int command, std::string_view payload)
{
    msg.senderId = GetLoginId();
    std::string encoded = EncodeTransMsg(std::move(msg), seq, command, payload);
    const int length = static_cast<int>(encoded.size());
    return length > 0 && SendRouterMsg(kRouterTransmit, std::move(encoded)) == 0 ? length : -1;
}

std::uint64_t ClientToLocalDev::RequestToDevice(const TransMessage& msg, int seq, int command, std::string_view payload,
                                                const AnswerWait& wait)
{
    if (SendMsgToDevice(msg, seq, command, payload) < 0)
        return 0;
    return m_transRequests.Add(RequestKey(0, seq), command, wait);
}

int ClientToLocalDev::SendRouterMsg(std::uint16_t command, std::string payload)
{
    if (m_link.Write(MakeLinkFrame(tars::Encode(RouterMsg{kRouterLocal, command, std::move(payload)}))) != 0)
        return REFUSE("SendMsgInt failed!");
    return 0;
}

void ClientToLocalDev::OnConnected()
{
    LOG_DEBUG("connect to local device: %s succeed!", m_strDeviceId.c_str());
    SendRouterMsg(kRouterLoginReq, {});
}

void ClientToLocalDev::OnMessage(std::string_view frame)
{
    const auto msg = TryDecode<RouterMsg>(frame.substr(kFrameHeadSize));
    if (!msg)
        return TearDown(kLinkProtocolError);
    if (CmdTblCall(m_handlers, CmdTblKeyOf(msg->command), msg->payload) != 0)
        LOG_WARNING("unknow command type: %d", msg->command);
}

void ClientToLocalDev::ReportLoss(int code)
{
    m_callback.LocalDevDisconnectCb(DeviceId(), code);
}

void ClientToLocalDev::GotLoginResp(std::string_view payload)
{
    if (!AcceptLogin(payload))
        return;
    LOG_DEBUG("login to local device: %s succeed, login id: %u", m_strDeviceId.c_str(), GetLoginId());
    m_callback.LocalDevConnectedCb(DeviceId(), std::string(m_strDevIP), m_nDevTcpPort);
}

void ClientToLocalDev::GotHeartbeatResp(std::string_view /*payload*/)
{
    LOG_DEBUG("heart beat resp come...");
}

void ClientToLocalDev::GotDeviceMessage(std::string_view payload)
{
    const auto msg = DecodeTransMsg(payload);
    if (!msg)
        return;

    const Delivery delivery = Deliver(RequestKey(0, msg->seq), *msg);
    if (delivery == Delivery::Unsolicited) {
        m_callback.RecvedDeviceMessageCb(DeviceId(), *msg);
    } else if (delivery == Delivery::SessionReset) {
        LOG_DEBUG("reset local device session: %s", m_strDeviceId.c_str());
        m_callback.DevLocalSessionResetCb(DeviceId());
    }
}

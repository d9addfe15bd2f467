#include "signalling/ClientToRegion.h"

#include "signalling/LinkCodes.h"
#include "signalling/TryDecode.h"

namespace {

constexpr const char* kServant = "Quorva.RegionServer.RegionServerObj";
constexpr const char* kPlainServant = "Quorva.RegionServer.UnsslRegionServerObj";
constexpr const char* kFunction = "GetUserServiceAddr";
constexpr const char* kAddressAttribute = "sRsp";
constexpr std::int8_t kPacketType = 0x33;
constexpr std::chrono::seconds kReadTimeout{20};

/// False when the frame is no answer, or says that the call failed.
bool DecodeAnswer(std::string_view frame, tars::TarsUniPacket& answer)
{
    if (!TryDecoding([&] { answer.decode(frame); }))
        return false;
    if (answer.resultCode() != 0) {
        LOG_ERROR("tarsUniPackage resultCode is error, code: %d", answer.resultCode());
        return false;
    }

    std::int32_t returned = 0;
    if (!TryDecoding([&] { returned = answer.returnValue(); }))
        return false;
    if (returned != 0)
        LOG_ERROR("region server interface return code is error, ret: %d", returned);
    return returned == 0;
}

} // namespace

ClientToRegion::ClientToRegion(GroundMs* ground, DnsEvent* resolver, ToRegionCallback& callback)
    : m_callback(callback), m_link(ground, resolver, *this)
{
    CmdTblAdd(m_handlers, CmdTblKeyOf(kFunction),
              [this](const tars::TarsUniPacket& answer) { return GotUserServiceAddrResp(answer); });
}

int ClientToRegion::AsynConnectToRegion(const std::string& domain, std::uint16_t port, bool isUseSSL)
{
    m_regionServantName = isUseSSL ? kServant : kPlainServant;
    LOG_DEBUG("SSL is %s, %s|%d|%s", isUseSSL ? "opened" : "close", domain.c_str(), port, m_regionServantName);
    return m_link.Open(domain, port, kReadTimeout);
}

void ClientToRegion::OnConnected()
{
    LOG_DEBUG("connect to region server succeed!, and pRegion->m_regionServantName is: %s", m_regionServantName);
    tars::TarsUniPacket request;
    request.iRequestId = 1;
    request.cPacketType = kPacketType;
    request.sServantName = m_regionServantName;
    request.sFuncName = kFunction;
    request.put(kAddressAttribute, UserServiceAddr{});
    m_link.Write(request.encode());
}

void ClientToRegion::OnFrame(std::string_view frame)
{
    tars::TarsUniPacket answer;
    if (!DecodeAnswer(frame, answer))
        return Fail(kRegionProtocolError);
    if (CmdTblCall(m_handlers, CmdTblKeyOf(answer.sFuncName), answer) != 0) {
        LOG_ERROR("parse false! function name: %s", answer.sFuncName.c_str());
        Fail(kRegionProtocolError);
    }
}

void ClientToRegion::OnLost(LinkLoss loss)
{
    switch (loss) {
    case LinkLoss::Unresolved:
        return Fail(kRegionUnresolved);
    case LinkLoss::NotConnected:
        return Fail(kRegionNotConnected);
    case LinkLoss::Closed:
        return Fail(kRegionClosed);
    case LinkLoss::BadLength:
        return Fail(kRegionProtocolError);
    case LinkLoss::Broken:
        return Fail(kRegionBroken);
    }
}

int ClientToRegion::GotUserServiceAddrResp(const tars::TarsUniPacket& answer)
{
    UserServiceAddr addrs;
    if (!TryDecoding([&] { addrs = answer.get<UserServiceAddr>(kAddressAttribute); }))
        return -1;

    const std::string localIp = m_link.LocalIp();
    m_link.Close();
    m_callback.GotRgnRespCb(addrs, localIp);
    return 0;
}

void ClientToRegion::Fail(int code)
{
    m_link.Close();
    m_callback.FailedToRgnCb(code);
}

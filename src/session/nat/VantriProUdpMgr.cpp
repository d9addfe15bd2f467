#include "session/nat/VantriProUdpMgr.h"

#include "platform/Clock.h"
#include "session/nat/GlbUdpMgr.h"
#include "session/nat/VantriProUdpPunch.h"
#include "signalling/AddressSettings.h"
#include "signalling/DebugLog.h"

namespace {

constexpr int kBacklog = 256;
constexpr std::chrono::milliseconds kMappingInterval{700};
constexpr int kMaxMappingSends = 31;
constexpr std::int64_t kMappingLifeSec = 20;

} // namespace

VantriProUdpMgr::VantriProUdpMgr(GroundMs* ground)
    : m_pGround(ground), m_mappingTimer(ground, [this] { SendMappingTimeout(); })
{
}

int VantriProUdpMgr::UdpMgrStart()
{
    m_mappingTimer.Stop();
    m_nLastMappingSec.reset();
    m_bPublicPortPreserved = false;
    m_tLocalUdpInfo = {};
    m_tLocalUdpInfo.id = GetOwnLoginId();

    m_pSocket.reset();
    m_pSocket = PunchSocket::Open(*this, 0, kBacklog);
    if (!m_pSocket)
        return REFUSE("no udp socket!");
    m_tLocalUdpInfo.hostAddr.fill({m_pSocket->Port(), 0, GlbUdpMgr::GetLocalIp()});
    return 0;
}

int VantriProUdpMgr::InsertPunchMission(std::uint32_t peerLoginId, VantriProUdpPunch& punch)
{
    if (!m_mapPunchMission.emplace(peerLoginId, &punch).second)
        return REFUSE("mission: %u has been exist!", peerLoginId);
    return 0;
}

int VantriProUdpMgr::RemovePunchMission(std::uint32_t peerLoginId)
{
    if (m_mapPunchMission.erase(peerLoginId) == 0)
        return REFUSE("mission: %u not exist!", peerLoginId);
    return 0;
}

bool VantriProUdpMgr::UseKnownMapping()
{
    // A NAT that keeps the port and changes the address has nothing to tell that the detection has not found.
    const NatDescription nat = GlbUdpMgr::GetNatInfo();
    if (nat.preservePort && nat.mappedAddr1.ip != nat.mappedAddr2.ip) {
        const std::uint16_t port = m_tLocalUdpInfo.hostAddr[0].port;
        m_tLocalUdpInfo.mapAddr = {{{port, 1, nat.mappedAddr1.ip}, {port, 0, nat.mappedAddr2.ip}}};
        return true;
    }
    return m_nLastMappingSec && MonotonicMs() / 1000 <= *m_nLastMappingSec + kMappingLifeSec;
}

void VantriProUdpMgr::StartMapping()
{
    if (m_mappingTimer.IsRunning())
        return LOG_DEBUG("wait mapped!");

    LOG_DEBUG("start mapping!");
    m_tLocalUdpInfo.mapAddr = {};
    m_bPublicPortPreserved = false;
    m_mappingRequests = {};
    m_nMappingSends = 0;
    SendMappingReq();
    m_mappingTimer.StartPeriodic(kMappingInterval);
}

void VantriProUdpMgr::SendMappingReq()
{
    ++m_nMappingSends;
    m_mappingRequests.Send(Socket(), GetMappingSvrAddr(), StunTest::Binding);
}

void VantriProUdpMgr::SendMappingTimeout()
{
    SendMappingReq();
    if (m_nMappingSends < kMaxMappingSends)
        return;
    LOG_DEBUG("mapping 1st failed!");
    NotifyMappingResult();
}

void VantriProUdpMgr::UdpMsgProcess(MsSocket sock, std::string_view datagram, Endpoint from)
{
    if (const auto punchMsg = DecodePunchMsg(datagram))
        return ProcessPunchMsg(sock, *punchMsg, from);

    const auto message = stunParseMessage(datagram);
    if (!message) {
        LOG_WARNING("parse stun message failed!");
        LogDebugHex(datagram);
    } else if (sock == Socket()) {
        ProcessMappingAnswer(*message, from);
    } else if (const auto mapped = StunMappedAddress(*message)) {
        LOG_DEBUG("new socket mapped addr: %s:%d", MsIPv4IntToStr(mapped->ip).c_str(), mapped->port);
    }
}

void VantriProUdpMgr::ProcessPunchMsg(MsSocket sock, PunchMsg message, Endpoint from)
{
    if (message.type == PunchMsgType::DeviceProbe) {
        message.type = PunchMsgType::Probe;
        if (!SendPunchMsg(sock, message, from))
            LOG_WARNING("probe not sent back");
    } else if (message.type == PunchMsgType::Ack) {
        if (const auto mission = m_mapPunchMission.find(message.missionId); mission != m_mapPunchMission.end())
            mission->second->PunchSucceed(sock, from, message);
    }
}

void VantriProUdpMgr::ProcessMappingAnswer(const StunMessage& message, Endpoint from)
{
    const auto mapped = StunMappedAddress(message);
    if (!m_mappingTimer.IsRunning() || from != GetMappingSvrAddr() || !m_mappingRequests.TestOf(message) || !mapped)
        return LOG_DEBUG("no mapping answer that is waited for");

    LOG_DEBUG("udp port mapped succeed!");
    if (const auto changed = message.changedAddress)
        LOG_DEBUG("changed server addr: %s:%d", MsIPv4IntToStr(changed->ip).c_str(), changed->port);
    LOG_DEBUG("m_tMappedAddr[0]: %x:%d", mapped->ip, mapped->port);
    m_tLocalUdpInfo.mapAddr.fill({mapped->port, 0, mapped->ip});
    m_nLastMappingSec = MonotonicMs() / 1000;
    m_bPublicPortPreserved = mapped->port == m_tLocalUdpInfo.hostAddr[0].port;
    if (m_bPublicPortPreserved)
        LOG_DEBUG("public port are same with local port!");
    NotifyMappingResult();
}

void VantriProUdpMgr::NotifyMappingResult()
{
    m_mappingTimer.Stop();
    for (const auto& mission : m_mapPunchMission)
        mission.second->OnMappingEnded();
}

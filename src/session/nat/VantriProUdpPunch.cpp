#include "session/nat/VantriProUdpPunch.h"

#include "platform/Clock.h"
#include "platform/Random.h"
#include "session/nat/GlbUdpMgr.h"
#include "signalling/AddressSettings.h"
#include "signalling/DebugLog.h"

#include <cstdlib>

namespace {

constexpr std::chrono::seconds kPauseAfterRound{10};
constexpr std::chrono::seconds kHeartbeatInterval{10};
constexpr std::int64_t kPathLostAfterSec = 100;

constexpr std::uint16_t kSecondSocketPort = 50010;
constexpr int kSecondSocketBacklog = 10;
constexpr int kSecondSocketAttempts = 20;

constexpr int kMaxRePunches = 11;
/// A schedule with more attempts than this is costly, and earns the longer cool-down.
constexpr int kShortScheduleAttempts = 50;

std::string DescribeAddresses(const NetInfo& info)
{
    return Format("%x:%d, %x:%d, %x:%d, %x:%d", info.hostAddr[0].ip, info.hostAddr[0].port, info.hostAddr[1].ip,
                  info.hostAddr[1].port, info.mapAddr[0].ip, info.mapAddr[0].port, info.mapAddr[1].ip,
                  info.mapAddr[1].port);
}

} // namespace

VantriProUdpPunch::VantriProUdpPunch(std::uint32_t peerLoginId, VantriProUdpMgr& manager, UdpPunchCallback& callback)
    : m_nPeerLoginId(peerLoginId),
      m_manager(manager),
      m_callback(callback),
      m_bFiled(manager.InsertPunchMission(peerLoginId, *this) == 0),
      m_timer(manager.Ground(), [this] { (this->*m_nextStep)(); })
{
    LOG_DEBUG("pPunch->m_nPeerLoginId: %u", peerLoginId);
    if (!m_bFiled)
        LOG_ERROR("mission: %u insert failed!", peerLoginId);
    m_tMsg.missionId = peerLoginId;
    m_tMsg.ownId = GetOwnLoginId();
}

VantriProUdpPunch::~VantriProUdpPunch()
{
    if (m_bFiled)
        m_manager.RemovePunchMission(m_nPeerLoginId);
}

void VantriProUdpPunch::RunOnce(Timer::Duration delay, Step step)
{
    m_nextStep = step;
    m_timer.Start(delay);
}

void VantriProUdpPunch::RunEvery(Timer::Duration interval, Step step)
{
    m_nextStep = step;
    m_timer.StartPeriodic(interval);
}

void VantriProUdpPunch::UdpMappingStart()
{
    m_bWaitingForMapping = !m_manager.UseKnownMapping();
    if (m_bWaitingForMapping)
        return m_manager.StartMapping();
    LOG_DEBUG("no need mapping now!");
    GotMappedResult();
}

void VantriProUdpPunch::OnMappingEnded()
{
    if (std::exchange(m_bWaitingForMapping, false))
        GotMappedResult();
}

void VantriProUdpPunch::GotMappedResult()
{
    const NatDescription nat = GlbUdpMgr::GetNatInfo();
    m_tOwn = m_manager.LocalUdpInfo();
    m_tOwn.natType = nat.type;
    if (m_tOwn.IsSymmetric()) {
        m_tOwn.hostAddr[0].aux = static_cast<std::uint16_t>(nat.law);
        m_tOwn.hostAddr[1].aux = static_cast<std::uint16_t>(std::abs(nat.portChangeValue));
    }
    LOG_DEBUG("local nat type: %d, %s", static_cast<int>(nat.type), DescribeAddresses(m_tOwn).c_str());
    m_callback.UdpNetInfoNoticeCb(m_tOwn);
}

int VantriProUdpPunch::UdpPunchStart(const NetInfo& peer)
{
    if (m_state == State::Punching || m_state == State::Succeeded) {
        return REFUSE("pPunch->m_bIsPunching: %d, pPunch->m_bIsPunchSucceed: %d", m_state == State::Punching,
                      m_state == State::Succeeded);
    }

    LOG_DEBUG("start punch to %u: %s, law: %d:%d", m_nPeerLoginId, DescribeAddresses(peer).c_str(),
              static_cast<int>(peer.Law()), peer.PortChangeValue());
    m_schedule.Choose(m_tOwn, peer, RandomU32());
    LOG_DEBUG("%u max punch times: %d, send interval: %lld", m_nPeerLoginId, m_schedule.MaxAttempts(),
              static_cast<long long>(Timer::Duration(m_schedule.Interval()).count()));
    m_state = State::Punching;

    if (m_pSecondSocket) {
        m_callback.NotifyPeerPunch2ndCb(m_tOwn);
        SendFromSecondSocket();
        m_nAttempt = 1;
        RunEvery(m_schedule.Interval(), &VantriProUdpPunch::Punch2ndNew);
    } else {
        StartRound(0, &VantriProUdpPunch::Punch1st);
    }
    return 0;
}

/// Most probes are guesses, so one that cannot be sent is no reason to stop.
void VantriProUdpPunch::Send(MsSocket sock, const PunchTargets& targets)
{
    for (const auto& [address, isPublic] : targets) {
        if (isPublic) {
            m_tMsg.dstIp = address.ip;
            m_tMsg.dstPort = address.port;
        }
        SendPunchMsg(sock, m_tMsg, address);
    }
}

void VantriProUdpPunch::StartRound(std::size_t pair, Step step)
{
    Send(m_manager.Socket(), m_schedule.PlainTargets(pair));
    m_nAttempt = 1;
    RunEvery(m_schedule.Interval(), step);
}

/// False when that was the round's last attempt.
bool VantriProUdpPunch::SendAttempt(std::size_t pair)
{
    Send(m_manager.Socket(), m_schedule.NextTargets(pair, m_nAttempt));
    return ++m_nAttempt <= m_schedule.MaxAttempts();
}

void VantriProUdpPunch::Punch1st()
{
    if (SendAttempt(0))
        return;
    LOG_DEBUG("%u wait punch 2nd!", m_nPeerLoginId);
    RunOnce(kPauseAfterRound, &VantriProUdpPunch::WaitToPunch2nd);
}

void VantriProUdpPunch::WaitToPunch2nd()
{
    LOG_DEBUG("%u start punch 2nd!", m_nPeerLoginId);
    // Behind a NAT that changes the address, an earlier punch with this peer is the best hint that the device can get.
    const auto earlierIp = GlbUdpMgr::GetPunchedIp(m_schedule.Peer().mapAddr[0].ip);
    if (m_tOwn.PreservesPort() && earlierIp) {
        LOG_DEBUG("strIP: %s", MsIPv4IntToStr(*earlierIp).c_str());
        m_tOwn.mapAddr[0].ip = *earlierIp;
        m_tOwn.mapAddr[1].ip = GlbUdpMgr::GetNatInfo().mappedAddr1.ip;
    }
    m_callback.NotifyPeerPunch2ndCb(m_tOwn);
    StartRound(1, &VantriProUdpPunch::Punch2nd);
}

void VantriProUdpPunch::Punch2nd()
{
    if (SendAttempt(1))
        return;
    m_timer.Stop();
    m_state = State::Lingering;
    if (m_manager.IsPublicPortPreserved() && !m_schedule.Peer().IsSymmetric() && ChangePunchMethod())
        return;
    LOG_DEBUG("%u wait punch end!", m_nPeerLoginId);
    RunOnce(kPauseAfterRound, &VantriProUdpPunch::GiveUp);
}

/// The NAT keeps ports, so a second socket's public address is known without asking, and no earlier probe of the
/// device can have spoilt it. False when there is no socket to be had.
bool VantriProUdpPunch::ChangePunchMethod()
{
    LOG_DEBUG("%u change punch method!", m_nPeerLoginId);
    m_pSecondSocket = PunchSocket::Open(m_manager, kSecondSocketPort, kSecondSocketBacklog);
    if (!m_pSecondSocket)
        return false;
    m_tOwn.mapAddr[1].port = m_pSecondSocket->Port();
    m_callback.UdpNetInfoNoticeCb(m_tOwn);
    return true;
}

void VantriProUdpPunch::SendFromSecondSocket()
{
    Send(m_pSecondSocket->Get(), {{m_schedule.Peer().mapAddr[1].Address(), true}});
}

void VantriProUdpPunch::Punch2ndNew()
{
    SendFromSecondSocket();
    if (++m_nAttempt > kSecondSocketAttempts)
        GiveUp();
}

void VantriProUdpPunch::GiveUp()
{
    LOG_DEBUG("%u punch too many times, give up punch...", m_nPeerLoginId);
    Fail(PunchFailure::GaveUp);
}

void VantriProUdpPunch::PunchSucceed(MsSocket sock, Endpoint from, const PunchMsg& ack)
{
    const bool onPunchedPath = sock == m_punchedSock && from == m_tPunchedPeer;
    if (m_state == State::Idle || (m_state == State::Succeeded && !onPunchedPath))
        return;
    m_nLastAckSec = MonotonicMs() / 1000;
    if (m_state == State::Succeeded)
        return;

    GlbUdpMgr::SetPunchedIp(from.ip, ack.dstIp);
    LOG_DEBUG("%u: socket %d punch succeed after %d:%d times!", m_nPeerLoginId, static_cast<int>(sock), m_nRePunches,
              m_nAttempt);
    m_state = State::Succeeded;
    m_punchedSock = sock;
    m_tPunchedPeer = from;
    m_nRePunches = 0;
    RunEvery(kHeartbeatInterval, &VantriProUdpPunch::PunchHeartbeat);
    m_callback.UdpPunchSucceedCb(sock, from);
}

void VantriProUdpPunch::PunchHeartbeat()
{
    if (MonotonicMs() / 1000 >= m_nLastAckSec + kPathLostAfterSec) {
        LOG_DEBUG("%u punch heartbeat response timeout!", m_nPeerLoginId);
        Fail(PunchFailure::HeartbeatLost);
    } else if (!SendPunchMsg(m_punchedSock, m_tMsg, m_tPunchedPeer)) {
        LOG_WARNING("heartbeat not sent");
    }
}

void VantriProUdpPunch::Fail(PunchFailure failure)
{
    m_timer.Stop();
    m_state = State::Idle;
    m_pSecondSocket.reset();
    m_callback.UdpPunchFailedCb(failure);
}

int VantriProUdpPunch::CoolDownToRePunch()
{
    if (m_nRePunches >= kMaxRePunches)
        return REFUSE("%u reach max repunch times!", m_nPeerLoginId);

    const std::uint32_t pause =
        m_schedule.MaxAttempts() > kShortScheduleAttempts ? RandomBelow(10) + 40 : RandomBelow(5) + 10;
    const int seconds = static_cast<int>(pause) + 2 * m_nRePunches;
    LOG_DEBUG("%u retry punch %d times, remapping and punch after %d seconds", m_nPeerLoginId, m_nRePunches, seconds);
    RunOnce(std::chrono::seconds(seconds), &VantriProUdpPunch::UdpMappingStart);
    ++m_nRePunches;

    m_state = State::Idle;
    m_pSecondSocket.reset();
    m_manager.UdpMgrStart();
    return 0;
}

#include "runtime/sct/SctSock.h"

#include "platform/Clock.h"
#include "platform/Random.h"
#include "runtime/sct/SctPort.h"

#include <algorithm>

using namespace std::chrono_literals;

#define SCT_SET_STATE(state) SctSetSockStatus(SctSockState::state, __func__, __LINE__)

namespace {

constexpr std::uint32_t kMaxInitialSeq = 99;

constexpr int kHandshakeSends = 30;
constexpr auto kHandshakeInterval = 500ms;
constexpr int kShutdownSends = 30;
constexpr auto kShutdownInterval = 1s;
/// A broken connection that has been closed stays this long, to swallow what is still on its way.
constexpr auto kClosedLinger = 30s;

constexpr auto kKeepAliveInterval = 3s;
constexpr auto kSilenceLimit = 45s;
constexpr auto kClientLivenessInterval = 10s;
constexpr auto kAcceptedLivenessInterval = 3s;

const char* NameOf(SctSockState state)
{
    constexpr const char* kNames[] = {"Opened", "Bound", "Connecting", "Connected", "Closing", "Broken", "Closed"};
    return kNames[static_cast<int>(state)];
}

SctTerms TermsOf(const SctSizes& sizes, int mss)
{
    SctTerms terms;
    terms.mss = mss;
    terms.sendPackets = sizes.sendBuffer / mss;
    terms.recvPackets = sizes.recvBuffer / mss;
    return terms;
}

} // namespace

std::shared_ptr<SctSock> SctSock::Create(SctPort& port, std::int32_t id)
{
    auto sock = std::make_shared<SctSock>(port, id);
    sock->m_pUserHold = sock;
    return sock;
}

SctSock::SctSock(SctPort& port, std::int32_t id)
    : m_pGround(port.Ground()),
      m_nId(id),
      m_pPort(&port),
      m_stateTimer(m_pGround, Guarded(&SctSock::OnStateTimer)),
      m_keepAliveTimer(m_pGround, Guarded(&SctSock::SctKeepAliveCb)),
      m_livenessTimer(m_pGround, Guarded(&SctSock::SctRecvLive)),
      m_trafficTimer(m_pGround, Guarded(&SctSock::OnTrafficTimer)),
      m_reading(*this, &SctSock::SctReadNotifyCb, kMsEventReadTimeout),
      m_writing(*this, &SctSock::SctWriteNotifyCb, kMsEventWriteTimeout)
{
}

SctTime SctSock::Now()
{
    return std::chrono::microseconds(MonotonicUs());
}

std::function<void()> SctSock::Guarded(void (SctSock::*work)())
{
    return [this, work] { Guard([this, work] { (this->*work)(); }); };
}

void SctSock::SctSetSockStatus(SctSockState state, const char* caller, int line)
{
    if (state != m_state)
        RUNTIME_LOG("ID[%X] Statue [ %10s ] -> [ %10s ] at %s:%d", m_nId, NameOf(m_state), NameOf(state), caller, line);
    m_state = state;
}

void SctSock::InitClient(const SctSizes& sizes)
{
    m_terms = TermsOf(sizes, sizes.mss);
    m_terms.initialSeq = static_cast<SctSeq>(1 + RandomBelow(kMaxInitialSeq));
    m_reading.high = static_cast<std::size_t>(sizes.recvBuffer);
    m_writing.high = static_cast<std::size_t>(sizes.sendBuffer);
    SCT_SET_STATE(Bound);
}

const SctTerms& SctSock::Accept(const SctHandshake& request, Endpoint peer, const SctSizes& sizes)
{
    m_terms = TermsOf(sizes, std::min(sizes.mss, request.mss));
    m_terms.initialSeq = request.initialSeq;
    m_terms.peerFlowWindow = request.flowWindow;
    m_peer = peer;
    m_nPeerId = request.sockId;
    EnterConnected(kAcceptedLivenessInterval);
    return m_terms;
}

bool SctSock::Connect(Endpoint peer)
{
    if (!m_onEvent || m_state != SctSockState::Bound) {
        RUNTIME_LOG("refused: %s", m_onEvent ? NameOf(m_state) : "no event callback");
        return false;
    }
    m_peer = peer;
    SCT_SET_STATE(Connecting);
    m_request = {m_terms.initialSeq, m_terms.mss, m_terms.recvPackets, SctHandshake::kOpening, m_nId, 0, peer.ip};
    m_stateTimer.Start(0ms);
    return true;
}

void SctSock::OnStateTimer()
{
    if (m_state == SctSockState::Connecting)
        ConnectSend();
    else if (m_state == SctSockState::Closing)
        ShutdownSend();
    else if (m_state == SctSockState::Closed)
        Free();
}

void SctSock::ConnectSend()
{
    if (++m_nSendCount > kHandshakeSends) {
        Break();
        return;
    }
    SendHandshake();
    m_stateTimer.Start(kHandshakeInterval);
}

void SctSock::SctConnectProcess(const SctHandshake& answer)
{
    const bool opening = m_request.requestType == SctHandshake::kOpening;
    const bool confirming = m_request.requestType == SctHandshake::kConfirming;
    const bool alive = m_state == SctSockState::Connecting || m_state == SctSockState::Connected;

    if (answer.requestType == SctHandshake::kOpening && alive && (opening || confirming)) {
        if (opening) {
            m_request.requestType = SctHandshake::kConfirming;
            m_request.cookie = answer.cookie;
            m_nSendCount = 0;
        }
        SendHandshake();
    } else if (answer.requestType != SctHandshake::kConfirming) {
        return;
    } else if (!confirming || !alive) {
        RUNTIME_LOG("Warning! There's a bug!");
    } else if (m_state == SctSockState::Connected) {
        SendHandshake();
    } else if (answer.mss < kSctMinMss) {
        RUNTIME_LOG("Mss:%d refused", answer.mss);
    } else {
        m_terms.mss = std::min(m_terms.mss, answer.mss);
        m_terms.peerFlowWindow = answer.flowWindow;
        m_nPeerId = answer.sockId;
        m_stateTimer.Stop();
        EnterConnected(kClientLivenessInterval);
        PushOutput();
        RaiseEvent(kMsEventConnected);
    }
}

void SctSock::EnterConnected(std::chrono::seconds livenessInterval)
{
    const SctTime now = m_lastControlSent = m_lastControlReceived = Now();
    SctCarrier& carrier = *this;
    m_pReceiver = std::make_unique<SctReceiver>(carrier, m_terms, now);
    m_pSender = std::make_unique<SctSender>(carrier, m_terms, now);
    SCT_SET_STATE(Connected);
    m_keepAliveTimer.StartPeriodic(kKeepAliveInterval);
    m_livenessTimer.StartPeriodic(livenessInterval);
}

void SctSock::SctDataPktProcess(SctPacketPtr& packet)
{
    if (m_state != SctSockState::Connected)
        return;
    m_pReceiver->IncomingOnData(packet, Now());
    ScheduleTraffic();
}

void SctSock::SctCtrlPktProcess(const SctPacket& packet)
{
    const SctCtrlType type = packet.header.Type();
    if (m_state == SctSockState::Closing) {
        RUNTIME_LOG("%d", static_cast<int>(type));
        SendEmpty(SctCtrlType::Shutdown);
        return;
    }
    if (m_state != SctSockState::Connected) {
        RUNTIME_LOG("[%s] %d", NameOf(m_state), static_cast<int>(type));
        return;
    }

    const SctTime now = m_lastControlReceived = Now();
    if (type == SctCtrlType::Ack) {
        m_pSender->OutgoingOnAck(packet, now);
    } else if (type == SctCtrlType::Ack2) {
        m_pReceiver->SctOnAck2(packet, now);
    } else if (type == SctCtrlType::Nak && !m_pSender->OutgoingOnNak(packet, now)) {
        Break();
        return;
    }
    ScheduleTraffic();
}

void SctSock::OnTrafficTimer()
{
    const SctTime now = Now();
    m_trafficDue = kSctNever;
    m_pSender->OnTimer(now);
    m_pReceiver->OnTimer(now);
    ScheduleTraffic();
}

/// Follows every call into the sender or the receiver.
void SctSock::ScheduleTraffic()
{
    if (m_state != SctSockState::Connected)
        return;
    const SctTime due = std::min(m_pSender->Deadline(), m_pReceiver->Deadline());
    if (due == std::exchange(m_trafficDue, due))
        return;
    if (due == kSctNever)
        m_trafficTimer.Stop();
    else
        m_trafficTimer.Start(std::chrono::ceil<Timer::Duration>(due - Now()));
}

void SctSock::SctKeepAliveCb()
{
    if (Now() - m_lastControlSent > kKeepAliveInterval)
        SendEmpty(SctCtrlType::KeepAlive);
}

void SctSock::SctRecvLive()
{
    using std::chrono::floor;
    if (floor<std::chrono::seconds>(Now()) - floor<std::chrono::seconds>(m_lastControlReceived) > kSilenceLimit)
        Break();
}

void SctSock::SctShutdownPktProcess()
{
    if (m_state == SctSockState::Closing) {
        Free();
    } else if (m_state != SctSockState::Broken && m_state != SctSockState::Closed) {
        SendEmpty(SctCtrlType::Shutdown);
        Break();
    }
}

/// Only a connection that was up reports its end. One that was not keeps its time-outs, which tell its user instead.
void SctSock::Break()
{
    const bool wasConnected = m_state == SctSockState::Connected;
    SCT_SET_STATE(Broken);
    if (!wasConnected)
        return;
    const bool readerIsBehind = m_reading.disabled || m_reading.notification.IsRunning();
    StopTraffic();
    if (readerIsBehind) {
        m_bBreakUnreported = true;
        m_reading.notification.Trigger();
    } else {
        RaiseEvent(kMsEventError);
    }
}

/// Neither half of the traffic can be trusted after a fault, not even with the bytes it holds. The user hears of it as
/// of any other break.
void SctSock::Fail()
{
    m_pReceiver.reset();
    if (m_pUserHold)
        Break();
    else if (m_pPort)
        Free();
}

void SctSock::StopTraffic()
{
    for (Timer* timer : {&m_stateTimer, &m_keepAliveTimer, &m_livenessTimer, &m_trafficTimer})
        timer->Stop();
    m_reading.Stop();
    m_writing.Stop();
    m_pSender.reset();
}

void SctSock::Close()
{
    const auto self = std::move(m_pUserHold);
    SetCallbacks(nullptr, nullptr, nullptr, nullptr);
    StopTraffic();
    m_pReceiver.reset();
    if (!m_pPort)
        return;
    if (SctListener* listener = m_pPort->Listener())
        listener->Forget(m_nPeerId);

    if (m_state == SctSockState::Connecting || m_state == SctSockState::Connected) {
        SCT_SET_STATE(Closing);
        m_nSendCount = 0;
        m_stateTimer.StartPeriodic(kShutdownInterval);
        ShutdownSend();
    } else if (m_state == SctSockState::Broken) {
        SCT_SET_STATE(Closed);
        m_stateTimer.Start(kClosedLinger);
    } else {
        Free();
    }
}

void SctSock::ShutdownSend()
{
    SendEmpty(SctCtrlType::Shutdown);
    if (++m_nSendCount == kShutdownSends)
        Free();
}

/// The connection and its port may both be gone afterwards.
void SctSock::Free()
{
    const auto self = shared_from_this();
    SCT_SET_STATE(Closed);
    std::exchange(m_pPort, nullptr)->RemoveSock(m_nId);
}

void SctSock::LosePort()
{
    SCT_SET_STATE(Closed);
    SetCallbacks(nullptr, nullptr, nullptr, nullptr);
    StopTraffic();
    m_pPort = nullptr;
    RetireSockId(m_nId);
}

void SctSock::SendHandshake()
{
    SendPacket(SctHeader::Control(SctCtrlType::Handshake), m_request.Encode());
}

void SctSock::SendEmpty(SctCtrlType type)
{
    SendPacket(SctHeader::Control(type), kSctEmptyBody);
}

void SctSock::SendPacket(SctHeader header, std::string_view body)
{
    // A receiver that is only being emptied has nothing more to say.
    if (m_state == SctSockState::Broken || m_state == SctSockState::Closed)
        return;
    if (header.IsControl())
        m_lastControlSent = Now();
    header.destId = m_nPeerId;
    m_pPort->Send(header, body, m_peer);
}

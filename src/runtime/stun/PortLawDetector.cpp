#include "runtime/stun/PortLawDetector.h"

#include "platform/Log.h"
#include "platform/Random.h"

namespace {

constexpr std::chrono::seconds kRoundTime{3};
/// A round that went unanswered is followed by a pause of 5 to 24 seconds.
constexpr std::uint32_t kPauseMinSeconds = 5;
constexpr std::uint32_t kPauseSpreadSeconds = 20;

std::string Describe(const char* name, StunAddrV4 address)
{
    return Format(", %s: %s:%d", name, MsIPv4IntToStr(address.ip).c_str(), address.port);
}

} // namespace

PortLawDetector::PortLawDetector(GroundMs* ground, DoneCb onDone)
    : m_pGround(ground),
      m_onDone(std::move(onDone)),
      m_roundTimer(ground, [this] { DetectSymertricLawTimeout(); }),
      m_pauseTimer(ground, [this] { DetectSymertricLawRound(); })
{
}

void PortLawDetector::Start(StunAddrV4 server, StunAddrV4 mappedAddr1, StunAddrV4 mappedAddr2)
{
    m_tServer = server;
    m_tMappedAddr = {mappedAddr1, mappedAddr2};
    DetectSymertricLawRound();
}

void PortLawDetector::DetectSymertricLawRound()
{
    UniqueSocket sock = StunOpenUnboundUdp();
    if (!sock)
        return DetectSymertricLawEnd({PortChangeLaw::Failure, 0}, {});

    m_tChangedAddr.reset();
    m_requests = {};
    m_socket.emplace(
        m_pGround, std::move(sock), [this](const StunMessage& message) { RecvMsgFromStunServer2(message); },
        [this] { SendMsgToStunServer2(); });
    m_roundTimer.Start(kRoundTime);
    SendMsgToStunServer2();
}

void PortLawDetector::SendMsgToStunServer2()
{
    const StunTest test = m_tChangedAddr ? StunTest::ChangedAddress : StunTest::Binding;
    if (m_socket && !m_requests.Send(m_socket->Get(), m_tChangedAddr.value_or(m_tServer), test))
        DetectSymertricLawEnd({PortChangeLaw::Failure, 0}, {});
}

void PortLawDetector::RecvMsgFromStunServer2(const StunMessage& message)
{
    const auto test = m_requests.TestOf(message);
    const auto mapped = StunMappedAddress(message);
    if (!test || !mapped)
        return;

    if (*test == StunTest::ChangedAddress) {
        m_tMappedAddr[3] = *mapped;
        Judge();
    } else if (!m_tChangedAddr) {
        m_tChangedAddr = message.changedAddress;
        m_tMappedAddr[2] = *mapped;
    }
}

void PortLawDetector::DetectSymertricLawTimeout()
{
    const std::uint32_t seconds = RandomBelow(kPauseSpreadSeconds) + kPauseMinSeconds;
    RUNTIME_LOG("Detect symertric nat type law after %u secs", seconds);
    m_socket.reset();
    m_pauseTimer.Start(std::chrono::seconds(seconds));
}

void PortLawDetector::Judge()
{
    const auto& [first, second, third, fourth] = m_tMappedAddr;
    const PortChange change = JudgePortChange({first.port, second.port, third.port, fourth.port});
    DetectSymertricLawEnd(
        change, Describe("tMappedAddr", first) + Describe("tMappedAddr2", second) + Describe("tMappedAddr3", third) +
                    Describe("tMappedAddr4", fourth) +
                    Format(", nPortChangeVal: %d, nPortChangeVal2: %d, nPortChangeVal3: %d, port change law: %d:%d",
                           second.port - first.port, third.port - second.port, fourth.port - third.port,
                           static_cast<int>(change.law), change.value));
}

void PortLawDetector::DetectSymertricLawEnd(PortChange change, const std::string& debugText)
{
    m_roundTimer.Stop();
    m_socket.reset();
    m_onDone(change, debugText);
}

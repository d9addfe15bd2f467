#include "session/nat/PunchSchedule.h"

#include <numeric>
#include <random>

using namespace std::chrono_literals;

namespace {

/// From this step on, a NAT's ports are as good as random.
constexpr int kUnpredictableStep = 300;
/// The step assumed for a symmetric NAT whose law was not measured.
constexpr int kAssumedStep = 32;
constexpr int kPortWrap = 0xFFFF;

constexpr std::uint16_t kFirstRandomPort = 1025;
constexpr std::size_t kRandomPortCount = 64510;
constexpr std::size_t kSparePortIndex = 1000;

/// The walk tries the address that the device named this often before it moves.
constexpr int kPlainWalkAttempts = 5;
constexpr int kAddressesPerSubnet = 255;
/// The first round walks six subnets, and the second goes on from there.
constexpr int kSubnetsPerRound = 6;

struct Pace {
    int attempts;
    std::chrono::milliseconds interval;
};

constexpr Pace kBurstPace{20, 1ms};
constexpr Pace kUnknownLawPace{20, 150ms};
constexpr Pace kRandomPace{100, 200ms};
constexpr Pace kWalkPace{kSubnetsPerRound * kAddressesPerSubnet, 100ms};

bool HasRandomPorts(const NetInfo& info)
{
    return info.IsSymmetric() && !info.PreservesPort() &&
           (info.Law() == PortChangeLaw::Random || info.PortChangeValue() >= kUnpredictableStep);
}

/// Nothing for a symmetric NAT whose law is not known.
std::optional<PunchMethod> MethodFor(const NetInfo& peer)
{
    if (!peer.IsSymmetric())
        return PunchMethod::Plain;
    if (peer.PreservesPort())
        return PunchMethod::Walk;
    if (HasRandomPorts(peer))
        return PunchMethod::Random;
    if (peer.Law() == PortChangeLaw::Increase)
        return PunchMethod::Increase;
    if (peer.Law() == PortChangeLaw::Decrease)
        return PunchMethod::Decrease;
    return std::nullopt;
}

/// Whichever side has to be searched for, both keep sending for as long as the search takes.
Pace PaceFor(PunchMethod method, const NetInfo& own)
{
    if (method == PunchMethod::Walk || own.PreservesPort())
        return kWalkPace;
    if (method == PunchMethod::Random || HasRandomPorts(own))
        return kRandomPace;
    return kBurstPace;
}

} // namespace

void PunchSchedule::Choose(const NetInfo& own, const NetInfo& peer, std::uint32_t seed)
{
    const auto method = MethodFor(peer);
    const Pace pace = method ? PaceFor(*method, own) : kUnknownLawPace;
    m_tPeer = peer;
    m_bOwnSymmetric = own.IsSymmetric();
    m_method = method.value_or(PunchMethod::Increase);
    m_nStep = method ? peer.PortChangeValue() : kAssumedStep;
    m_nMaxAttempts = pace.attempts;
    m_interval = pace.interval;
    if (m_method == PunchMethod::Random)
        ShufflePorts(seed);
}

void PunchSchedule::ShufflePorts(std::uint32_t seed)
{
    std::minstd_rand random(seed);
    m_ports.resize(kRandomPortCount);
    std::iota(m_ports.begin(), m_ports.end(), kFirstRandomPort);
    for (std::size_t i = kRandomPortCount - 1; i > 0; --i)
        std::swap(m_ports[i], m_ports[random() % i]);
    m_ports[0] = static_cast<std::uint16_t>(m_ports[0] + random() % 100);
}

PunchTargets PunchSchedule::PlainTargets(std::size_t pair) const
{
    return TargetsAtPort(pair, m_tPeer.mapAddr[pair].port);
}

PunchTargets PunchSchedule::NextTargets(std::size_t pair, int attempt)
{
    const int namedPort = m_tPeer.mapAddr[pair].port;
    switch (m_method) {
    case PunchMethod::Plain:
        break;
    case PunchMethod::Increase: {
        const int port = namedPort + m_nStep * attempt;
        return TargetsAroundPort(pair, port > kPortWrap ? port - kPortWrap : port);
    }
    case PunchMethod::Decrease: {
        const int port = namedPort - m_nStep * attempt;
        return TargetsAroundPort(pair, port <= 0 ? port + kPortWrap : port);
    }
    case PunchMethod::Random:
        return TargetsAtPort(pair, NextRandomPort(pair, attempt));
    case PunchMethod::Walk:
        if (attempt > kPlainWalkAttempts)
            WalkAddress(pair, attempt);
        break;
    }
    return PlainTargets(pair);
}

PunchTargets PunchSchedule::TargetsAtPort(std::size_t pair, int port) const
{
    return {{m_tPeer.hostAddr[pair].Address(), false},
            {{m_tPeer.mapAddr[pair].ip, static_cast<std::uint16_t>(port)}, true}};
}

/// Behind a symmetric NAT every further destination would move the own port on, so the neighbours are left out.
PunchTargets PunchSchedule::TargetsAroundPort(std::size_t pair, int port) const
{
    if (m_bOwnSymmetric)
        return TargetsAtPort(pair, port);

    PunchTargets targets;
    for (const int guess : {port - 1, port + 1, port}) {
        for (const PunchTarget& target : TargetsAtPort(pair, guess))
            targets.push_back(target);
    }
    return targets;
}

std::uint16_t PunchSchedule::NextRandomPort(std::size_t pair, int attempt)
{
    std::uint16_t& drawn = m_ports[static_cast<std::size_t>(attempt)];
    std::uint16_t& lastTried = m_tPeer.mapAddr[pair].port;
    if (drawn == lastTried) {
        drawn = m_ports[kSparePortIndex];
        return m_ports[0];
    }
    lastTried = drawn;
    return drawn;
}

void PunchSchedule::WalkAddress(std::size_t pair, int attempt)
{
    std::uint32_t& ip = m_tPeer.mapAddr[pair].ip;
    std::uint32_t third = ip >> 8 & 0xFF;
    std::uint32_t last = ip & 0xFF;
    if (attempt == kPlainWalkAttempts + 1) {
        third = third / 10 * 10 + (pair == 1 ? kSubnetsPerRound : 0);
        last = 255;
    } else if (attempt % kAddressesPerSubnet == 0) {
        ++third;
        last = 255;
    }
    ip = (ip & 0xFFFF0000) | (third & 0xFF) << 8 | ((last - 1) & 0xFF);
}

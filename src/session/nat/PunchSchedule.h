// Where, how often and how fast to send probes, worked out from both sides' NAT descriptions.
// No input or output. Belongs to its owner's thread.
#pragma once

#include "session/nat/NetInfo.h"

#include <chrono>

/// How the device's public address is guessed.
enum class PunchMethod {
    /// It is the one that the device named.
    Plain,
    /// Its port lies some steps above, or below, the one named.
    Increase,
    Decrease,
    /// Its port may be any.
    Random,
    /// It has the port named, on one of the neighbouring addresses.
    Walk,
};

struct PunchTarget {
    Endpoint address;
    /// A probe to a public address names that address; one to a local address goes out as it stands.
    bool isPublic;
};

using PunchTargets = std::vector<PunchTarget>;

class PunchSchedule {
public:
    /// Starts over. The seed shuffles the ports of the random method.
    void Choose(const NetInfo& own, const NetInfo& peer, std::uint32_t seed);

    PunchMethod Method() const { return m_method; }
    /// The attempts of one round; 0 before the first choice.
    int MaxAttempts() const { return m_nMaxAttempts; }
    std::chrono::milliseconds Interval() const { return m_interval; }

    /// The device's description, with its public addresses as far as the random and walk methods have moved them.
    const NetInfo& Peer() const { return m_tPeer; }

    /// The device's local and public address of pair 0 or 1.
    PunchTargets PlainTargets(std::size_t pair) const;

    /// The probes of one attempt, in order. Attempts are numbered from 1 to MaxAttempts and are asked for in turn.
    PunchTargets NextTargets(std::size_t pair, int attempt);

private:
    void ShufflePorts(std::uint32_t seed);
    PunchTargets TargetsAtPort(std::size_t pair, int port) const;
    PunchTargets TargetsAroundPort(std::size_t pair, int port) const;
    std::uint16_t NextRandomPort(std::size_t pair, int attempt);
    void WalkAddress(std::size_t pair, int attempt);

    NetInfo m_tPeer;
    bool m_bOwnSymmetric = false;
    PunchMethod m_method = PunchMethod::Plain;
    int m_nStep = 0;
    int m_nMaxAttempts = 0;
    std::chrono::milliseconds m_interval{0};
    /// Every port from 1025 to 65534; allocated when the random method is first chosen.
    std::vector<std::uint16_t> m_ports;
};

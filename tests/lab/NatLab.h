// Real NATs, made of the kernel's packet filter, around a real STUN server:
//
//     host 192.0.2.2 -- router 198.51.100.10 --+-- router 198.51.100.20 -- device 203.0.113.2
//                                              |
//                               internet 198.51.100.1 and .2, with coturn
#pragma once

#include "lab/NetworkSpace.h"
#include "peers/DeviceNat.h"
#include "support/Process.h"

struct NatKind {
    const char* name;
    /// What a detector should find. The law and the step are 0 unless the NAT is symmetric.
    std::uint32_t natType;
    std::uint16_t law;
    std::uint16_t step;
    /// nftables commands for the router, with $INSIDE for the machine behind it.
    const char* rules;
    /// The machine behind it has a public address.
    bool isRouted = false;
};

extern const NatKind kOpen, kFirewall, kBlocked, kFullCone, kRestricted, kPortRestricted, kRandomPorts;

/// A symmetric NAT that moves its port up by the step for each new destination.
NatKind Stepping(std::uint16_t step = 5);

constexpr std::uint32_t kServerIp = 0xC6336401;
constexpr std::uint32_t kDeviceIp = 0xCB007102;
constexpr Endpoint kStunServer{kServerIp, 3478};

class Internet : public NetworkSpace {
public:
    /// Returns once the STUN server answers.
    Internet();

    /// Returns once the STUN server has answered all that was sent to it. Only then is it safe to skip time.
    void AwaitStunServer();

private:
    bool AskStunServer(std::chrono::milliseconds patience);

    UniqueSocket m_doorbell;
    std::unique_ptr<ChildProcess> m_pStunServer;
    std::unique_ptr<peers::Site> m_pSite;
    peers::UdpPort* m_pAsker;
};

/// A machine and the router in front of it.
class Premises {
public:
    enum class Side { Host, Device };

    /// Returns once the machine can reach the internet.
    Premises(const Internet& internet, Side side, const NatKind& kind);

    /// Runs nftables commands, one a line, on the router's table "lab".
    void AddRules(const std::string& rules) const;

    NetworkSpace machine;

private:
    NetworkSpace m_router;
    std::string m_strVariables;
};

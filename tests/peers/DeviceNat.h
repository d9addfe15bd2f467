// A simulated device's side of NAT traversal. It maps a UDP port, exchanges NAT descriptions, sends and answers punch
// datagrams, serves media over reliable UDP, and announces a UPnP port. A punched path on loopback:
//
//     cloud.Add<peers::MappingServer>();
//     auto& nat = cloud.Add<peers::DeviceNat>(device);
//     ... let the client build its session ...
//     ASSERT_TRUE(WaitFor([&] { return nat.VerifiedPaths() > 0; })); // Streams started from now on take the path.
#pragma once

#include "peers/Device.h"
#include "peers/MappingServer.h"

#include <list>

namespace peers {

/// The numbers of the NAT description.
constexpr std::uint32_t kNatOpen = 2;
constexpr std::uint32_t kNatBlocked = 3;
constexpr std::uint32_t kNatSymmetric = 7;
constexpr std::uint16_t kPortsIncrease = 2;
constexpr std::uint16_t kPortsDecrease = 3;
constexpr std::uint16_t kPortsRandom = 4;

/// One side's NAT description, with both its address pairs alike.
struct NatInfo {
    std::uint32_t id = 0;
    std::uint32_t natType = kNatOpen;
    std::uint16_t law = 0;
    std::uint16_t step = 0;
    Endpoint local;
    Endpoint mapped;

    std::string Bytes() const;
    /// Takes address pair 0 or 1 of the 40 bytes.
    static NatInfo Parse(std::string_view bytes, std::size_t pair = 0);
};

struct DeviceNatOptions {
    Endpoint mapping = kMappingAddress;
    /// What the device says of its NAT. A blocked one does not ask the mapping server.
    std::uint32_t natType = kNatOpen;
    std::uint16_t law = 0;
    std::uint16_t step = 0;
};

class DeviceNat {
public:
    /// Opens its port on the device's local address and takes over the device's kNatInfo and kPunchAgain.
    DeviceNat(Site& site, Device& device, const DeviceNatOptions& options = {});

    /// Tells every client with a session that the device's local-network port is mapped on its public address.
    void PushUpnpMapping();

    /// Has the device answer live requests only once a path is verified, so that even the first stream takes it.
    void HoldLiveUntilVerified();

    /// Reliable-UDP connections that a client has opened and closed again unused, as it does to verify the path.
    std::size_t VerifiedPaths() const { return m_nVerifiedPaths; }

    /// The clients' descriptions from kNatInfo.
    Inbox<NatInfo> clients;

private:
    /// The probes for one client.
    struct Round {
        NatInfo client;
        int attempt = 0;
    };

    bool IsMapped() const;
    void RequestMapping();
    void OnDatagram(const Datagram& datagram);
    void AnswerWaiting();
    void StartRound(const NatInfo& client);
    void SendAttempts();
    void SendAttempt(const Round& round) const;
    void SendProbe(const NatInfo& client, Endpoint to) const;
    void Accept(ClientMsPtr ms);
    void OnPathVerified();
    ClientMsPtr TakeUnused(ClientMs* ms);

    Site& m_site;
    Device& m_device;
    const Endpoint m_mappingServer;
    UdpPort m_port;
    NatInfo m_own;
    Timer m_mappingTimer;
    std::vector<DeviceMessage> m_waiting;
    std::vector<DeviceMessage> m_heldLiveRequests;
    std::list<Round> m_rounds;
    Timer m_roundTimer;
    std::map<ClientMs*, ClientMsPtr> m_unused;
    std::atomic<std::size_t> m_nVerifiedPaths{0};
};

} // namespace peers

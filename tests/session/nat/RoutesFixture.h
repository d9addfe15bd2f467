// A built cloud session without a local-network route, a mapping server, and a device that the test plays by hand.
#pragma once

#include "peers/DeviceNat.h"
#include "session/SessionRig.h"
#include "signalling/AddressSettings.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

class RoutesFixture : public testing::Test, public SessionRig {
protected:
    /// By default the NAT moves the port, so that punching gives up without changing its method.
    static constexpr Endpoint kOwnPublic{0xC6336407, 0x1234};

    RoutesFixture()
    {
        MapTo(kOwnPublic);
        OnLoop([] {
            SetOwnLoginId(kOwnLoginId);
            SetRgnLocalIP("10.1.2.3");
            SetMappingSvrAddr(peers::kMappingAddress);
        });
    }

    ~RoutesFixture() override { EXPECT_THAT(site.Complaints(), testing::IsEmpty()); }

    void MapTo(Endpoint address)
    {
        mapping.On([address](const peers::BindingRequest&) { return address; });
    }

    /// A new session, built. Its description is on its way.
    void Open()
    {
        OpenCloud();
        OnLoop([&] { session->Routes().SetLanAddress("", 0); });
        Build();
    }

    SentMessage Sent(std::uint32_t command)
    {
        return sent.TakeIf([&](const SentMessage& message) { return message.command == static_cast<int>(command); })
            .value();
    }

    /// Where the session's socket is, going by its description.
    static Endpoint SocketOf(const SentMessage& description)
    {
        return {peers::kLoopback, peers::NatInfo::Parse(description.payload).local.port};
    }

    static std::string Described(const peers::UdpPort& local, const peers::UdpPort& mapped)
    {
        return peers::NatInfo{kDeviceLoginId, 6, 0, 0, local.Address(), mapped.Address()}.Bytes();
    }

    /// Answers the next description with the device's port, which starts the punching. Returns the session's socket.
    Endpoint Exchange(const peers::UdpPort& port)
    {
        const SentMessage description = Sent(peers::kNatInfo);
        Answer(description, 0x2002, Described(port, port));
        return SocketOf(description);
    }

    static std::string Ack() { return Hex("00000000 00000000 00000000 02010000 09000000 07000000"); }

    /// Returns once the session has read what was sent to its socket before: it sends a device's probe back.
    void Drain(Endpoint socket)
    {
        bystander.Send(Hex("00000000 00000000 00000000 00010000 00000000 00000000"), socket);
        ASSERT_TRUE(bystander.datagrams.Take());
    }

    /// Returns once the timers that became due have run.
    void Skip(std::chrono::milliseconds amount, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            SkipTime(amount);
            OnLoop([] {});
        }
    }

    /// Lets the 20 attempts of a round, 1 ms apart, go by.
    void SkipRound() { Skip(1ms, 20); }

    bool Reported(std::string_view text)
    {
        return events.TakeIf([&](const std::string& event) { return event.find(text) != event.npos; }).has_value();
    }

    /// Punches and verifies the path to `device`. Returns the session's socket.
    Endpoint Punch()
    {
        const Endpoint socket = Exchange(device);
        device.Send(Ack(), socket);
        EXPECT_TRUE(Reported(R"({"type":"p2p_status","device_id":"DEV","connType":4,"code":0})"));
        return socket;
    }

    ConnType Best()
    {
        ConnType best{};
        OnLoop([&] { best = session->Routes().GetBestConnType(); });
        return best;
    }

    Route RouteOf(ConnType type)
    {
        Route route;
        OnLoop([&] { route = session->Routes().GetRoute(type); });
        return route;
    }

    void MarkFailed(ConnType type)
    {
        OnLoop([&] { session->Routes().MarkFailed(type); });
    }

    peers::Site site;
    peers::MappingServer& mapping = site.Add<peers::MappingServer>();
    /// Takes reliable-UDP connections and closes them.
    peers::UdpPort& device = site.Add<peers::UdpPort>(Endpoint{peers::kLoopback, 0}, nullptr, [](ClientMsPtr) {});
    /// Takes no connections.
    peers::UdpPort& deafDevice = site.Add<peers::UdpPort>();
    peers::UdpPort& bystander = site.Add<peers::UdpPort>();
};

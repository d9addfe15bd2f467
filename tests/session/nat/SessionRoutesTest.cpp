#include "session/nat/RoutesFixture.h"

#include "support/Process.h"

namespace {

using peers::kLoopback;

class Routes : public RoutesFixture {
protected:
    void PushUpnp(Endpoint address) { Push(peers::kUpnpMapping, peers::UpnpMapping(address.ip, address.port)); }

    void VerifyUpnp()
    {
        PushUpnp(upnpPort);
        EXPECT_TRUE(Reported(R"({"type":"p2p_status","device_id":"DEV","connType":3,"code":0})"));
    }

    /// A port that takes TCP connections.
    peers::TcpPeer& listener = site.Add<peers::Device>(peers::Camera()).Lan();
    const Endpoint upnpPort = listener.Address();
};

TEST_F(Routes, TheBestVerifiedRouteIsChosenAndFailuresTakeItAway)
{
    Open();
    OnLoop([&] { session->Routes().SetRelayAddress("10.0.0.6", 6); });
    EXPECT_EQ(Best(), ConnType::Relay);
    EXPECT_EQ(RouteOf(ConnType::Relay).ip, "10.0.0.6");

    const Endpoint socket = Exchange(device);
    VerifyUpnp();
    EXPECT_EQ(Best(), ConnType::UpnpTcp);
    EXPECT_EQ(RouteOf(ConnType::UpnpTcp).port, upnpPort.port);

    device.Send(Ack(), socket);
    ASSERT_TRUE(Reported(R"("connType":4)"));
    EXPECT_EQ(Best(), ConnType::Udt);

    OnLoop([&] { session->Routes().SetLanAddress("10.0.0.1", 1); });
    MarkFailed(ConnType::LocalTcp);
    EXPECT_EQ(Best(), ConnType::LocalTcp);
    OnLoop([&] { session->Routes().SetLanAddress("10.0.0.1", 0); });

    MarkFailed(ConnType::Udt);
    EXPECT_EQ(Best(), ConnType::Udt);
    MarkFailed(ConnType::Udt);
    EXPECT_EQ(Best(), ConnType::UpnpTcp);
    MarkFailed(ConnType::UpnpTcp);
    EXPECT_EQ(Best(), ConnType::Relay);

    VerifyUpnp();
    Skip(14s);
    Punch();
    EXPECT_EQ(Best(), ConnType::Udt);
}

TEST_F(Routes, AUpnpPortIsProbedOnlyOnTheDevicesPublicAddress)
{
    Open();
    PushUpnp(upnpPort);
    Exchange(deafDevice);
    Push(peers::kUpnpMapping, Hex("0A 1C 22 7F000002 33 0000000000011F90 0B"));
    EXPECT_EQ(RouteOf(ConnType::UpnpTcp).ip, "127.0.0.2");
    EXPECT_EQ(RouteOf(ConnType::UpnpTcp).port, 8080);
    Push(peers::kUpnpMapping, Hex("0A 10 01 22 7F000001 0B"));
    EXPECT_EQ(RouteOf(ConnType::UpnpTcp).ip, "127.0.0.2");
    PushUpnp({0, upnpPort.port});
    EXPECT_EQ(RouteOf(ConnType::UpnpTcp).ip, "");
    PushUpnp({kLoopback, 0});

    isIPV6 = true;
    PushUpnp(upnpPort);
    isIPV6 = false;
    OnLoop([&] {
        PushUpnp(upnpPort);
        PushUpnp(upnpPort);
    });
    ASSERT_TRUE(Reported(R"("connType":3)"));
    PushUpnp(upnpPort);
    ASSERT_TRUE(WaitFor([&] { return listener.Accepted() > 0 && listener.OpenLinks() == 0; }));
    EXPECT_EQ(listener.Accepted(), 1u);

    PushUpnp({kLoopback + 1, upnpPort.port});
    EXPECT_EQ(Best(), ConnType::Relay);
}

TEST_F(Routes, ARouteWhoseProbeFailsIsNotUsed)
{
    Open();
    const Endpoint socket = Exchange(deafDevice);
    deafDevice.Send(Ack(), socket);
    Drain(socket);
    listener.Refuse();
    PushUpnp(upnpPort);
    EXPECT_GT(RouteOf(ConnType::Udt).sock, 0);
    Skip(20s);
    EXPECT_EQ(Best(), ConnType::Relay);
    EXPECT_THAT(TakeEvents(), testing::ElementsAre(testing::HasSubstr("nat_info")));

    // The probe was the first failure of the punched path.
    MarkFailed(ConnType::Udt);
    EXPECT_EQ(RouteOf(ConnType::Udt).sock, -1);
    listener.Refuse(false);
    VerifyUpnp();
}

TEST_F(Routes, TheProbeOfAForgottenPathVerifiesNothing)
{
    Open();
    const Endpoint socket = Exchange(deafDevice);
    deafDevice.Send(Ack(), socket);
    Drain(socket);
    MarkFailed(ConnType::Udt);
    MarkFailed(ConnType::Udt);
    Skip(14s);
    Punch();
    Skip(10s);
    MarkFailed(ConnType::Udt);
    EXPECT_EQ(Best(), ConnType::Udt);
}

TEST_F(Routes, AnUnusableAnswerEndsTheExchangeAndALateTimeOutSparesThePath)
{
    const std::string description = Described(deafDevice, deafDevice);
    for (const auto& [number, payload] : {std::pair{0x2002, description.substr(0, 39)}, {0x2100, description}}) {
        Open();
        Answer(Sent(peers::kNatInfo), number, payload);
        EXPECT_EQ(Pending(), 0u);
        EXPECT_THAT(TakeEvents(), testing::IsEmpty());
        EXPECT_THAT(deafDevice.TakeAll(), testing::IsEmpty());
    }

    Open();
    Punch();
    OnLoop([&] { session->Routes().OnSessionBuilt(); });
    Exchange(deafDevice);
    OnLoop([&] { session->Routes().OnSessionBuilt(); });
    TimeOut(Sent(peers::kNatInfo));
    EXPECT_EQ(Best(), ConnType::Udt);
    EXPECT_THAT(deafDevice.TakeAll(), testing::IsEmpty());
}

TEST_F(Routes, AStreamOnThePunchedPathOpensWithTheMediaHeadAndTheRecord)
{
    // Keeps what arrives on every reliable-UDP link that is opened to it, the probe's and the stream's.
    std::vector<ClientMsPtr> links;
    std::string received;
    const auto onRead = [](ClientMs* link, void* user) {
        char buffer[256];
        while (const std::size_t count = ClientMsRead(link, buffer, sizeof buffer))
            static_cast<std::string*>(user)->append(buffer, count);
    };
    auto& camera = site.Add<peers::UdpPort>(Endpoint{kLoopback, 0}, nullptr, [&](ClientMsPtr ms) {
        ClientMsSetCb(
            ms.get(), onRead, nullptr, [](ClientMs*, short, void*) {}, &received);
        ClientMsSetWatermark(ms.get(), kMsRead, 1, kMsDefaultHighWatermark);
        ClientMsEnable(ms.get(), kMsRead);
        links.push_back(std::move(ms));
    });

    Open();
    camera.Send(Ack(), Exchange(camera));
    ASSERT_TRUE(Reported(R"("connType":4)"));
    OnLoop([&] {
        EXPECT_EQ(session->Type(), SessionType::Cloud);
        session->AddStream(Session::GetLiveMission(3), VideoType::Live, 3);
        EXPECT_EQ(session->ConnectStream(Session::GetLiveMission(3)).connType, ConnType::Udt);
    });

    // The head {0x2345ABCD, 0x2018, 10}, then the record: login id 7, live, channel 3, stream 0, cloud session.
    const std::string expected = Hex("CDAB4523 18200000 0A000000  0A 10 07 20 01 30 03 50 02 0B");
    ASSERT_TRUE(WaitFor([&] { return site.Ask([&] { return received.size(); }) >= expected.size(); }));
    EXPECT_EQ(ToHex(site.Ask([&] { return received; })), ToHex(expected));
    OnLoop([&] { session->RemoveSubSession(Session::GetLiveMission(3)); });
    site.Run([&] { links.clear(); });
}

TEST_F(Routes, ASessionCanGoInEveryStateAndLeavesNoSocket)
{
    const auto closeOn = [&](const char* text) {
        OnLoop([this, text] {
            onEvent = [this, text](const std::string& event) {
                if (event.find(text) != event.npos)
                    session.reset();
            };
        });
    };
    const auto acknowledge = [&](const peers::UdpPort& port) {
        const Endpoint socket = Exchange(port);
        port.Send(Ack(), socket);
        Drain(socket);
    };
    const std::pair<const char*, std::function<void()>> states[] = {
        {"exchanging", [&] { Sent(peers::kNatInfo); }},
        {"cooling down", [&] { TimeOut(Sent(peers::kNatInfo)); }},
        {"round 1", [&] { Exchange(deafDevice); }},
        {"between the rounds", [&] { Exchange(deafDevice), SkipRound(); }},
        {"round 2", [&] { Exchange(deafDevice), SkipRound(), Skip(10s); }},
        {"second socket", [&] { Exchange(deafDevice), SkipRound(), Skip(10s), SkipRound(), Exchange(deafDevice); }},
        {"probing the path", [&] { acknowledge(deafDevice); }},
        {"probing UPnP", [&] { Exchange(deafDevice), OnLoop([&] { PushUpnp(upnpPort), Close(); }); }},
        {"punched", [&] { Punch(); }},
        {"in the NAT event", [&] { closeOn("nat_info"), Exchange(deafDevice); }},
        {"in the UPnP event", [&] { closeOn("p2p_status"), Exchange(deafDevice), VerifyUpnp(); }},
        {"in the path's event", [&] { closeOn("p2p_status"), Punch(); }},
        {"mapping", [&] { OnLoop([&] { OpenCloud(), Close(); }); }},
    };

    mapping.On(nullptr);
    const ProcessResources before = CountResources();
    for (const auto& [state, reach] : states) {
        Open();
        reach();
        Close();
        EXPECT_TRUE(SkipUntil([&] { return CountResources() == before; }, 100s, 1s)) << state;
    }
}

} // namespace

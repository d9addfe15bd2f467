// Any bytes from a server or a device into a real link: frames, the codec, the TUP packet and the records.
// The first byte picks the link. The peer sends the rest in place of its first answer and hangs up.
#include "fuzz/Fuzz.h"
#include "peers/Cloud.h"
#include "signalling/ClientToGateway.h"
#include "signalling/ClientToLocalDev.h"
#include "signalling/ClientToRegion.h"
#include "signalling/TryDecode.h"

#include <future>

namespace {

// The values double as indexes into Peers::byKind, and FuzzOne casts an index straight to a Kind,
// so the two orders must match.
enum class Kind { Region, Gateway, Local };

constexpr std::uint32_t kDevice = 77;
constexpr std::int32_t kSeq = 1;

/// The owner of one link, which it gives requests to answer. Lives on the cloud's loop.
class Owner final : public ClientToRegion::ToRegionCallback,
                    public ClientToGateway::ToGatewayCallback,
                    public ClientToLocalDev::ToLocalDevCallback,
                    public DvClient::ReqMsgRespCallback {
public:
    // Starts exactly one link and leaves the other two optionals empty. The outcome arrives later
    // through the callbacks, which finish in End().
    Owner(GroundMs* ground, Kind kind, std::uint16_t port)
    {
        if (kind == Kind::Region)
            m_region.emplace(ground, nullptr, *this).AsynConnectToRegion("127.0.0.1", port, false);
        else if (kind == Kind::Gateway)
            m_gateway.emplace(ground, nullptr, *this).AsynConnectToGateway("127.0.0.1", port, false);
        else
            m_local.emplace("D", ground, nullptr, *this).ConnectToLocalDev("127.0.0.1", port);
    }

    std::promise<void> ended;

private:
    void End()
    {
        // A link may report its end only once. A second report fails here, before set_value()
        // would throw on a promise already satisfied.
        Require(!std::exchange(m_bEnded, true));
        ended.set_value();
    }

    // Names this object as the receiver, so answers come to ReqMsgRespProcessCb.
    AnswerWait Wait() { return {/*oneShot*/ false, kNoRequestTimeout, this}; }

    void FailedToRgnCb(int) override { End(); }
    void GotRgnRespCb(const UserServiceAddr&, const std::string&) override { End(); }

    int GetLoginInfoCb(LoginReq&) override { return 0; }
    void GatewayDisconnectCb(int) override { End(); }
    void GatewayLandedCb() override
    {
        // Two requests are left open once the login is through, so that the frames after it have
        // something to answer.
        TransMessage msg;
        msg.receiverId = kDevice;
        m_gateway->RequestToGateway(kRouterRequest, kRouterDeviceInfoReq, "q", Wait());
        m_gateway->ReqTransMsgToGateway(msg, kSeq, peers::kBuildSession, "q", Wait());
    }
    void RecvedTransMessageCb(const TransMessage&) override {}
    void DevSessionResetCb(std::uint32_t) override {}
    void GotTransPortCb(std::uint32_t) override {}

    void LocalDevDisconnectCb(const std::string&, int) override { DevLocalSessionResetCb({}); }
    void LocalDevConnectedCb(const std::string&, const std::string&, std::uint16_t) override
    {
        m_local->RequestToDevice({}, kSeq, peers::kBuildSession, "q", Wait());
    }
    void RecvedDeviceMessageCb(const std::string&, const TransMessage&) override {}
    void DevLocalSessionResetCb(const std::string&) override
    {
        // The local link is destroyed from inside its own callback, before the end is signalled. A
        // region or gateway link stays until the Owner goes.
        m_local.reset();
        End();
    }

    void ReqMsgRespProcessCb(std::uint64_t, bool, int, std::string_view payload) override
    {
        // The result is dropped because only the decoding matters. Payloads of either request get
        // here, whatever their real type.
        TryDecode<DeviceInfoResp>(payload);
    }

    bool m_bEnded = false;
    std::optional<ClientToRegion> m_region;
    std::optional<ClientToGateway> m_gateway;
    std::optional<ClientToLocalDev> m_local;
};

struct Peers {
    Peers()
    {
        cloud.KeepRecords(false);
        for (peers::TcpPeer* peer : byKind)
            peer->Silence();
    }

    peers::Cloud cloud;
    // Declared after cloud, since its initialiser takes references into cloud and adds the device
    // there.
    peers::TcpPeer* const byKind[3] = {&cloud.region, &cloud.gateway, &cloud.AddDevice().Lan()};
};

Peers& ThePeers()
{
    // Built on first use, by the seeds or by an input, and then shared by all later inputs.
    static Peers peers;
    return peers;
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    using peers::GatewayFrame;
    const auto local = [](std::uint16_t command, const std::string& payload) {
        return peers::LinkFrame(peers::RouterMessage{0, command, payload}.Nested());
    };
    const std::string login = peers::LoginAnswer(9);
    // Carries the kSeq and kDevice that the Owner puts in its own session request.
    const std::string built =
        peers::Transmit{kSeq, 0x2011, kDevice, 9, "D", 1, "", 0, 0, peers::BuildAnswer(0)}.Nested();
    // The leading byte 1 selects the gateway. The login answer comes first because the Owner sends
    // its requests only after landing.
    const std::string landed = '\1' + GatewayFrame({peers::kRouterAnswer, peers::kLoginAnswer, login});

    return {
        '\0' + ThePeers().cloud.region.Answer().Frame(),
        landed + peers::LinkFrame({}) + GatewayFrame({peers::kRouterTransmit, 0, built}),
        landed + GatewayFrame({peers::kRouterTransmitAck, 0, login}, 3701),
        landed +
            GatewayFrame({peers::kRouterAnswer, peers::kDeviceInfoAnswer, peers::DeviceInfo("D", 7).Nested()}, 0, 2),
        '\2' + local(peers::kLoginAnswer, login) + local(peers::kRouterTransmit, built),
    };
}

void FuzzOne(std::string_view input)
{
    if (input.empty())
        return;
    Peers& peers = ThePeers();
    // Any byte value picks a peer: 5 % 3 is 2, the local device.
    const std::size_t kind = static_cast<unsigned char>(input[0]) % std::size(peers.byKind);
    peers::TcpPeer& peer = *peers.byKind[kind];

    std::optional<Owner> owner;
    std::future<void> ended;
    // On the loop, the peer gets its answer before the link starts to connect, and the future is
    // taken before any callback can end the link.
    peers.cloud.Run([&] {
        peer.AnswerNextWith(std::string(input.substr(1)), /*thenHangUp*/ true);
        ended = owner.emplace(peers.cloud.Ground(), static_cast<Kind>(kind), peer.Address().port).ended.get_future();
    });
    // Waits off the loop, which must stay free to run the callbacks. A link that never reports its
    // end fails here.
    Require(ended.wait_for(kPatience) == std::future_status::ready);
    // The Owner is destroyed on the loop, where its callbacks run, and takes any remaining link
    // with it.
    peers.cloud.Run([&] { owner.reset(); });
}

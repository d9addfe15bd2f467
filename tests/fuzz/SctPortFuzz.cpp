// Datagrams into a listening port that has a connection with data in flight. SctRig.h has the steps and the checks.
#include "fuzz/Fuzz.h"
#include "fuzz/SctRig.h"
#include "runtime/sct/Sct.h"
#include "support/Hex.h"
#include "support/Loopback.h"

namespace {

constexpr std::uint8_t kCookie = 0x02; ///< The cookie word becomes the listener's cookie.

constexpr std::size_t kCookieAt = 44;

/// The stream starts four packets short of the wrap.
std::string Request(const char* type, const char* id = "00000A0B")
{
    return Hex(std::string("80000000 00000000 00000000 00000000 00000004 00000001 7FFFFFFC 00000578 0000002E") + type +
               id + "00000000 0100007F 00000000 00000000 00000000");
}

/// A listener, and the connection that it accepts once the handshake has been played by hand, with data in flight.
class Rig final : public SctRig {
public:
    Rig() : SctRig(12'000, false)
    {
        m_listener.reset(SctServerOpen({Ground(), m_port.sock.Release(), OnAccept, 4, {1400, 0x10000, 0x10000}, this}));
        m_cookie = Exchange(Request("00000001")).substr(kCookieAt, 4);
        m_id = Exchange(Request("FFFFFFFF").replace(kCookieAt, 4, m_cookie)).substr(kSctHandshakeIdAt, 4);
        Step(kWrite | kSkipTime, {});
    }

    ~Rig() override
    {
        TearDown([this] {
            m_listener.reset();
            m_sock.reset();
        });
    }

private:
    void Fill(std::uint8_t flags, std::string& datagram) const override
    {
        if ((flags & kCookie) && datagram.size() >= kCookieAt + 4)
            datagram.replace(kCookieAt, 4, m_cookie);
    }

    std::string Exchange(std::string_view request) const
    {
        Send(m_peer, request);
        std::string answer(64, '\0');
        Endpoint from;
        RecvFromMs(m_peer.sock.Get(), answer.data(), answer.size(), from);
        return answer;
    }

    /// The first connection is the one the steps drive; any other is closed at once.
    static void OnAccept(SctPort*, SctSock* sock, Endpoint, void* self)
    {
        Owned<SctSock, SctClose> accepted(sock);
        auto& rig = *static_cast<Rig*>(self);
        if (std::exchange(rig.m_bAccepted, true))
            return;
        rig.m_sock = std::move(accepted);
        rig.m_bConnected = true;
        rig.Adopt(sock, 20s);
    }

    Owned<SctPort, SctListenClose> m_listener;
    std::string m_cookie;
    bool m_bAccepted = false;
};

} // namespace

std::vector<std::string> FuzzSeeds()
{
    return {
        Packet("7FFFFFFC C0000001", "'one'") + Packet("00000001 40000002", "", kPad | kSkipTime | kToggleReading) +
            Packet("7FFFFFFD 80000002", "'two'", kSkipTime | kToggleReading) + Packet("80060000 00000001", "00000000"),
        Packet("80030000 00000000", "FFFFFFFD 00000001 00000003", kSkipTime) +
            Packet("80020000 00000001", "00000000 00000400 00000032 00000002 00000100 00001000", kWrite | kSkipTime) +
            Packet("80010000 00000000", "00000000", kClose) + Packet("80050000 00000000", "00000000"),
        // A range from half the sequence space away to the oldest packet in flight, then the ACK of all of them.
        Packet("80030000 00000000", "BFFFFFFC 7FFFFFFC", kSkipTime) +
            Packet("80020000 00000002", "00000005 00000400 00000032 00000002 00000100 00001000", kSkipTime),
        // The same range with no ACK after it: the peer that takes over at the end must get the data.
        Packet("80030000 00000000", "BFFFFFFC 7FFFFFFC", kSkipTime),
        Step(0, Request("00000001", "00000007")) + Step(kCookie | kSkipTime, Request("FFFFFFFF", "00000007")) +
            Step(kAddress, Request("FFFFFFFF")),
    };
}

void FuzzOne(std::string_view input)
{
    RunSctSteps<Rig>(input);
}

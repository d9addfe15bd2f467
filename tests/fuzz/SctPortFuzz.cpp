// Datagrams into a listening port that has a connection with data in flight.
//
// An input is a list of steps: a flags byte, a length byte, and that many bytes of datagram. The flags fill in what a
// fuzzer cannot guess, and make the connection's user act. Whatever came before, no fault may have been caught on the
// way, and a connection that still stands at the end must deliver a marker that its user writes, or break, once a
// well-behaved peer takes over.
#include "fuzz/FaultLog.h"
#include "fuzz/Fuzz.h"
#include "fuzz/SctFarEnd.h"
#include "runtime/Bytes.h"
#include "runtime/sct/Sct.h"
#include "support/Hex.h"
#include "support/Loopback.h"
#include "support/Time.h"

#include <atomic>
#include <thread>

namespace {

enum Flag : std::uint8_t {
    kAddress = 0x01,  ///< The destination becomes the connection's identifier.
    kCookie = 0x02,   ///< The cookie word becomes the listener's cookie.
    kStranger = 0x04, ///< From another address.
    kPad = 0x08,      ///< 1400 more bytes.
    kWrite = 0x10,
    kToggleReading = 0x20,
    kSkipTime = 0x40,
    kClose = 0x80,
};

constexpr std::size_t kMaxSteps = 64;
constexpr std::size_t kDestAt = 12;
constexpr std::size_t kIdAt = 40;
constexpr std::size_t kCookieAt = 44;
constexpr std::string_view kFence = "fence";
constexpr std::string_view kMarker = "marker";
/// More than the longest a working connection takes to recover from a peer's nonsense.
constexpr auto kLivenessBound = 120s;

/// The stream starts four packets short of the wrap.
std::string Request(const char* type, const char* id = "00000A0B")
{
    return Hex(std::string("80000000 00000000 00000000 00000000 00000004 00000001 7FFFFFFC 00000578 0000002E") + type +
               id + "00000000 0100007F 00000000 00000000 00000000");
}

class Rig {
public:
    Rig()
    {
        SctUnitedInit(OnForeign, this);
        m_listener.reset(SctServerOpen({Ground(), m_port.sock.Release(), OnAccept, 4, {1400, 0x10000, 0x10000}, this}));
        m_cookie = Exchange(Request("00000001")).substr(kCookieAt, 4);
        m_id = Exchange(Request("FFFFFFFF").replace(kCookieAt, 4, m_cookie)).substr(kIdAt, 4);
        Step(kWrite | kSkipTime, {});
    }

    ~Rig()
    {
        GroundMsRun(Ground(), [this] {
            m_listener.reset();
            m_sock.reset();
            SctUnitedCleanup();
        });
    }

    void Step(std::uint8_t flags, std::string datagram)
    {
        if ((flags & kAddress) && datagram.size() >= kDestAt + 4)
            datagram.replace(kDestAt, 4, m_id);
        if ((flags & kCookie) && datagram.size() >= kCookieAt + 4)
            datagram.replace(kCookieAt, 4, m_cookie);
        if (flags & kPad)
            datagram.append(1400, 'p');
        if (datagram != kFence)
            Send(flags & kStranger ? m_stranger : m_peer, datagram);
        Fence();
        GroundMsRun(Ground(), [&] { Act(flags); });
        if (flags & kSkipTime)
            Skip(flags & kPad ? 16s : 300ms);
    }

    /// The user reads again, and a peer that acknowledges what it gets takes over, until the marker arrives or the
    /// connection breaks. A connection that its user has closed is no longer asked anything.
    void Finish()
    {
        GroundMsRun(Ground(), [this] {
            if (m_sock && !m_bReading)
                SctEnable(m_sock.get(), kMsRead);
        });
        SctFarEnd peer(m_peer, m_port.address, m_id);
        bool written = false;
        for (auto skipped = 0ms; skipped < kLivenessBound; skipped += 100ms) {
            bool standing = false;
            GroundMsRun(Ground(), [&] {
                standing = m_sock != nullptr;
                if (standing && !written)
                    written = SctWrite(m_sock.get(), kMarker.data(), kMarker.size()) == 0;
            });
            if (!standing || peer.TakeArrivals(kMarker))
                return;
            peer.Answer();
            Fence();
            Skip(100ms);
        }
        Require(false);
    }

private:
    static GroundMs* Ground()
    {
        static GroundMs* const ground = GroundMsInit("Fuzz");
        return ground;
    }

    /// Until the port has read everything sent to it before. A port that stops reading makes the fuzzer time out here.
    void Fence()
    {
        Send(m_peer, kFence);
        while (!m_bFencePassed.exchange(false))
            std::this_thread::yield();
    }

    /// The timers that the skip makes due run before the next datagram, so an input replays the same way.
    static void Skip(std::chrono::milliseconds amount)
    {
        SkipTime(amount);
        GroundMsRun(Ground(), [] {});
    }

    void Act(std::uint8_t flags)
    {
        if (m_sock && (flags & kWrite))
            SctWrite(m_sock.get(), std::string(12'000, 'w').data(), 12'000);
        if (m_sock && (flags & kToggleReading))
            (m_bReading = !m_bReading) ? SctEnable(m_sock.get(), kMsRead) : SctDisable(m_sock.get(), kMsRead);
        if (flags & kClose)
            m_sock.reset();
    }

    void Send(const BoundSocket& from, std::string_view bytes) const
    {
        SendToMs(from.sock.Get(), bytes.data(), bytes.size(), m_port.address);
    }

    std::string Exchange(std::string_view request) const
    {
        Send(m_peer, request);
        std::string answer(64, '\0');
        Endpoint from;
        RecvFromMs(m_peer.sock.Get(), answer.data(), answer.size(), from);
        return answer;
    }

    static void OnForeign(std::uint16_t, MsSocket, std::string_view datagram, Endpoint, void* self)
    {
        if (datagram == kFence)
            static_cast<Rig*>(self)->m_bFencePassed = true;
    }

    static void OnAccept(SctPort*, SctSock* sock, Endpoint, void* self)
    {
        Owned<SctSock, SctClose> accepted(sock);
        auto& rig = *static_cast<Rig*>(self);
        if (std::exchange(rig.m_bAccepted, true))
            return;
        rig.m_sock = std::move(accepted);
        SctSetCb(sock, OnRead, nullptr, OnEvent, self);
        SctSetWatermark(sock, kMsRead | kMsWrite, 1, kMsDefaultHighWatermark);
        SctSetTimeouts(sock, 20s, 20s);
    }

    static void OnRead(SctSock* sock, void*)
    {
        char buffer[1000];
        Require(SctRead(sock, buffer, sizeof buffer) > 0);
    }

    static void OnEvent(SctSock*, short events, void* self)
    {
        auto& rig = *static_cast<Rig*>(self);
        Require(rig.m_sock != nullptr);
        if (events == kMsEventError)
            rig.m_sock.reset();
    }

    BoundSocket m_port{UDPOpen()};
    const BoundSocket m_peer{UDPOpen()};
    const BoundSocket m_stranger{UDPOpen()};
    Owned<SctPort, SctListenClose> m_listener;
    Owned<SctSock, SctClose> m_sock;
    std::string m_cookie;
    std::string m_id;
    bool m_bAccepted = false;
    bool m_bReading = true;
    std::atomic<bool> m_bFencePassed{false};
};

std::string Step(unsigned flags, const std::string& datagram)
{
    return ByteWriter().Big<std::uint8_t>(flags).Big<std::uint8_t>(datagram.size()).Append(datagram).Take();
}

std::string Packet(const std::string& firstTwoWords, const char* body, unsigned flags = 0)
{
    return Step(kAddress | flags, Hex(firstTwoWords + "00000000 00000000" + body));
}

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
    const FaultLog log;
    {
        Rig rig;
        ByteReader reader(input);
        for (std::size_t step = 0; step < kMaxSteps && reader.Left() > 0; ++step) {
            const auto flags = reader.Big<std::uint8_t>();
            rig.Step(flags, std::string(reader.Take(reader.Big<std::uint8_t>())));
        }
        rig.Finish();
    }
    log.Check();
}

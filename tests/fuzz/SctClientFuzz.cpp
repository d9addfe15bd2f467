// Datagrams into the port of a connection that is opening towards a listener, played by the fuzzer: the challenge
// and the acceptance of the handshake, and whatever comes after.
//
// An input is a list of steps: a flags byte, a length byte, and that many bytes of datagram. The flags fill in what a
// fuzzer cannot guess, and make the connection's user act. No fault may have been caught on the way. At the end a
// well-behaved listener takes over: a connection that still stands must then deliver a marker that its user writes, or
// break, or give up its handshake with a time-out that its user hears.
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
    kSeq = 0x02,      ///< The first body word counts from the connection's initial sequence number; so does the second
                      ///< when the first opens a range.
    kStranger = 0x04, ///< From another address.
    kPad = 0x08,      ///< 1400 more bytes.
    kWrite = 0x10,
    kToggleReading = 0x20,
    kSkipTime = 0x40,
    kClose = 0x80,
};

constexpr std::size_t kMaxSteps = 64;
constexpr std::size_t kDestAt = 12;
constexpr std::size_t kBodyAt = 16;
constexpr std::size_t kSeqAt = 24;
constexpr std::size_t kIdAt = 40;
constexpr std::string_view kFence = "fence";
constexpr std::string_view kMarker = "marker";
/// More than the longest a working connection takes to recover from a peer's nonsense, or a handshake to give up.
constexpr auto kLivenessBound = 120s;

class Rig {
public:
    Rig()
    {
        SctUnitedInit(OnForeign, this);
        BoundSocket port(UDPOpen());
        m_portAddress = port.address;
        m_sock.reset(SctClientOpen({Ground(), port.sock.Release(), {1400, 0x10000, 0x10000}}));
        Require(m_sock != nullptr);
        // A second user of the port, which never connects, keeps it open for the fences after the first has gone.
        m_keeper.reset(SctClientOpen({Ground(), 0, {}}));
        Require(m_keeper != nullptr);
        SctSetCb(m_sock.get(), OnRead, nullptr, OnEvent, this);
        SctSetWatermark(m_sock.get(), kMsRead | kMsWrite, 1, kMsDefaultHighWatermark);
        SctSetTimeouts(m_sock.get(), 30s, 30s);
        GroundMsRun(Ground(), [this] { SctWrite(m_sock.get(), std::string(3000, 'w').data(), 3000); });
        Require(SctConnect(m_sock.get(), "127.0.0.1", m_peer.address.port) == 0);

        std::string request(64, '\0');
        Endpoint from;
        Require(RecvFromMs(m_peer.sock.Get(), request.data(), request.size(), from) == 64);
        m_id = request.substr(kIdAt, 4);
        m_nInitialSeq = ByteReader(request.substr(kSeqAt, 4)).Big<std::uint32_t>();
    }

    ~Rig()
    {
        GroundMsRun(Ground(), [this] {
            m_sock.reset();
            m_keeper.reset();
            SctUnitedCleanup();
        });
    }

    void Step(std::uint8_t flags, std::string datagram)
    {
        if ((flags & kAddress) && datagram.size() >= kDestAt + 4)
            datagram.replace(kDestAt, 4, m_id);
        if ((flags & kSeq) && datagram.size() >= kBodyAt + 4)
            CountFromInitial(datagram);
        if (flags & kPad)
            datagram.append(1400, 'p');
        if (datagram != kFence)
            Send(flags & kStranger ? m_stranger : m_peer, datagram);
        Fence();
        GroundMsRun(Ground(), [&] { Act(flags); });
        if (flags & kSkipTime)
            Skip(flags & kPad ? 16s : 300ms);
    }

    /// The user reads again, and a listener that answers handshakes and acknowledges what it gets takes over.
    void Finish()
    {
        GroundMsRun(Ground(), [this] {
            if (m_sock && !m_bReading)
                SctEnable(m_sock.get(), kMsRead);
        });
        SctFarEnd peer(m_peer, m_portAddress, m_id, true);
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

    void CountFromInitial(std::string& datagram) const
    {
        const auto shift = [&](std::size_t at) {
            ByteReader reader(std::string_view(datagram).substr(at, 4));
            const auto word = reader.Big<std::uint32_t>();
            const std::uint32_t moved = (word & 0x80000000U) | ((word + m_nInitialSeq) & 0x7FFFFFFFU);
            datagram.replace(at, 4, ByteWriter().Big<std::uint32_t>(moved).Take());
            return word & 0x80000000U;
        };
        if (shift(kBodyAt) && datagram.size() >= kBodyAt + 8)
            shift(kBodyAt + 4);
    }

    void Act(std::uint8_t flags)
    {
        if (m_sock && (flags & kWrite))
            SctWrite(m_sock.get(), std::string(5000, 'w').data(), 5000);
        if (m_sock && (flags & kToggleReading))
            (m_bReading = !m_bReading) ? SctEnable(m_sock.get(), kMsRead) : SctDisable(m_sock.get(), kMsRead);
        if (flags & kClose)
            m_sock.reset();
    }

    void Send(const BoundSocket& from, std::string_view bytes) const
    {
        SendToMs(from.sock.Get(), bytes.data(), bytes.size(), m_portAddress);
    }

    static void OnForeign(std::uint16_t, MsSocket, std::string_view datagram, Endpoint, void* self)
    {
        if (datagram == kFence)
            static_cast<Rig*>(self)->m_bFencePassed = true;
    }

    static void OnRead(SctSock* sock, void*)
    {
        char buffer[1000];
        Require(SctRead(sock, buffer, sizeof buffer) > 0);
    }

    /// As the transport's users do: a handshake ends with the connection or with its first other event.
    static void OnEvent(SctSock*, short events, void* self)
    {
        auto& rig = *static_cast<Rig*>(self);
        Require(rig.m_sock != nullptr && !(rig.m_bConnected && events == kMsEventConnected));
        if (events == kMsEventConnected)
            rig.m_bConnected = true;
        else if (events == kMsEventError || !rig.m_bConnected)
            rig.m_sock.reset();
    }

    const BoundSocket m_peer{UDPOpen()};
    const BoundSocket m_stranger{UDPOpen()};
    Endpoint m_portAddress;
    Owned<SctSock, SctClose> m_sock;
    Owned<SctSock, SctClose> m_keeper;
    std::string m_id;
    std::uint32_t m_nInitialSeq = 0;
    bool m_bConnected = false;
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

/// The listener's answer: 1 is the challenge, FFFFFFFF the acceptance.
std::string Answer(const char* type, unsigned flags = 0)
{
    return Packet("80000000 00000000",
                  (std::string("00000004 00000001 00000100 00000578 0000002E") + type +
                   "00000A0B 12345678 0100007F 00000000 00000000 00000000")
                      .c_str(),
                  flags);
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    return {
        Answer("00000001") + Answer("FFFFFFFF") + Packet("00000100 C0000001", "'one'", kSkipTime) +
            Packet("80020000 00000001", "00000002 00000400 00000032 00000010 00000100 00001000", kSeq | kSkipTime),
        // The acceptance before the challenge, twice; a repeated challenge after it.
        Answer("FFFFFFFF") + Answer("00000001", kSkipTime) + Answer("FFFFFFFF") + Answer("00000001") +
            Answer("FFFFFFFF", kWrite | kSkipTime),
        // A range from half the sequence space away to the oldest packet in flight, then the ACK of all of them.
        Answer("00000001") + Answer("FFFFFFFF", kSkipTime) + Packet("80030000 00000000", "C0000000 00000000", kSeq) +
            Packet("80020000 00000002", "00000003 00000400 00000032 00000010 00000100 00001000", kSeq | kSkipTime),
        Answer("00000001") + Answer("FFFFFFFF", kSkipTime) +
            Packet("80030000 00000000", "C0000000 00000000", kSeq | kSkipTime),
        Answer("00000001") + Step(kSkipTime | kPad, "") + Answer("FFFFFFFF", kStranger) +
            Packet("80050000 00000000", "00000000", kSkipTime),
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

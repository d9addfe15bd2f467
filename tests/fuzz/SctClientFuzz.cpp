// Datagrams into the port of a connection that is opening towards a listener, played by the fuzzer: the challenge
// and the acceptance of the handshake, and whatever comes after. SctRig.h has the steps and the checks; at the end a
// well-behaved listener takes over, and a connection that has not finished its handshake by then may also give it up
// with a time-out that its user hears.
#include "fuzz/Fuzz.h"
#include "fuzz/SctRig.h"
#include "runtime/Bytes.h"
#include "runtime/sct/Sct.h"
#include "support/Loopback.h"

namespace {

/// The first body word counts from the connection's initial sequence number; so does the second when the first opens
/// a range.
constexpr std::uint8_t kSeq = 0x02;

constexpr std::size_t kBodyAt = 16;
constexpr std::size_t kSeqAt = 24;

/// A connection with data waiting to go, whose handshake request has reached the peer: enough for nine packets in
/// flight once it stands, so that losses and their resending have room.
class Rig final : public SctRig {
public:
    Rig() : SctRig(12'000, true)
    {
        m_sock.reset(SctClientOpen({Ground(), m_port.sock.Release(), {1400, 0x10000, 0x10000}}));
        Require(m_sock != nullptr);
        // A second user of the port, which never connects, keeps it open for the fences after the first has gone.
        m_keeper.reset(SctClientOpen({Ground(), 0, {}}));
        Require(m_keeper != nullptr);
        Adopt(m_sock.get(), 30s);
        GroundMsRun(Ground(), [this] { SctWrite(m_sock.get(), std::string(12'000, 'w').data(), 12'000); });
        Require(SctConnect(m_sock.get(), "127.0.0.1", m_peer.address.port) == 0);

        std::string request(64, '\0');
        Endpoint from;
        Require(RecvFromMs(m_peer.sock.Get(), request.data(), request.size(), from) == 64);
        m_id = request.substr(kSctHandshakeIdAt, 4);
        m_nInitialSeq = ByteReader(request.substr(kSeqAt, 4)).Big<std::uint32_t>();
    }

    ~Rig() override
    {
        TearDown([this] {
            m_sock.reset();
            m_keeper.reset();
        });
    }

private:
    void Fill(std::uint8_t flags, std::string& datagram) const override
    {
        if (!(flags & kSeq) || datagram.size() < kBodyAt + 4)
            return;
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

    Owned<SctSock, SctClose> m_keeper;
    std::uint32_t m_nInitialSeq = 0;
};

/// The listener's answer: 1 is the challenge, FFFFFFFF the acceptance. The listener's stream starts four packets
/// short of the wrap.
std::string Answer(const char* type, unsigned flags = 0)
{
    return Packet("80000000 00000000",
                  (std::string("00000004 00000001 7FFFFFFC 00000578 0000002E") + type +
                   "00000A0B 12345678 0100007F 00000000 00000000 00000000")
                      .c_str(),
                  flags);
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    const std::string handshake = Answer("00000001") + Answer("FFFFFFFF", kSkipTime);
    return {
        // The listener's data across the wrap, out of order, while the user stops and starts reading.
        handshake + Packet("7FFFFFFC C0000001", "'one'") +
            Packet("00000001 40000002", "", kPad | kSkipTime | kToggleReading) +
            Packet("7FFFFFFD 80000002", "'two'", kSkipTime | kToggleReading) + Packet("80060000 00000001", "00000000"),
        // The newest of the nine packets in flight lost, then all of them from the first, then the ACK of all.
        handshake + Packet("80030000 00000000", "00000008", kSeq | kSkipTime) +
            Packet("80030000 00000000", "80000000 00000008", kSeq | kSkipTime) +
            Packet("80020000 00000001", "00000009 00000400 00000032 00000010 00000100 00001000", kSeq | kSkipTime),
        // Losses of packets in flight, an ACK of some, more data, a close.
        handshake + Packet("80030000 00000000", "80000001 00000003", kSeq | kSkipTime) +
            Packet("80020000 00000001", "00000002 00000400 00000032 00000002 00000100 00001000", kSeq | kWrite) +
            Packet("80030000 00000000", "00000004", kSeq | kSkipTime) + Packet("80010000 00000000", "00000000", kClose),
        Packet("7FFFFFFC C0000001", "'one'") + Answer("00000001") + Answer("FFFFFFFF") +
            Packet("80020000 00000001", "00000002 00000400 00000032 00000010 00000100 00001000", kSeq | kSkipTime),
        // The acceptance before the challenge, twice; a repeated challenge after it.
        Answer("FFFFFFFF") + Answer("00000001", kSkipTime) + Answer("FFFFFFFF") + Answer("00000001") +
            Answer("FFFFFFFF", kWrite | kSkipTime),
        // A range from half the sequence space away to the oldest packet in flight, then the ACK of all of them.
        handshake + Packet("80030000 00000000", "C0000000 00000000", kSeq) +
            Packet("80020000 00000002", "00000009 00000400 00000032 00000010 00000100 00001000", kSeq | kSkipTime),
        handshake + Packet("80030000 00000000", "C0000000 00000000", kSeq | kSkipTime),
        Answer("00000001") + Step(kSkipTime | kPad, "") + Answer("FFFFFFFF", kStranger) +
            Packet("80050000 00000000", "00000000", kSkipTime),
    };
}

void FuzzOne(std::string_view input)
{
    RunSctSteps<Rig>(input);
}

// A relay server, played by the fuzzer, for a live stream of a cloud session that can reach its device only through
// the relay; the fuzzer also plays the device that is asked to join.
//
// An input is a list of steps: a kind byte, a selecting byte, a length byte and that many bytes. The relay sends bytes,
// the device answers the latest join request or lets it time out, or time passes. Each join request must carry the
// two numbers of a bind answer that the relay sent, and a link asks the device only once. No fault may have been caught
// on the way. At the end a relay and a device that do their part take over: a stream that still stands must then
// forward, and beat its heart on the link while it stands, or end, within a bounded skipped time.
#include "fuzz/FaultLog.h"
#include "fuzz/Fuzz.h"
#include "session/DeviceRecords.h"
#include "session/SessionRig.h"
#include "signalling/tars/TarsOutputStream.h"
#include "support/Hex.h"
#include "support/Loopback.h"
#include "support/Time.h"

#include <poll.h>
#include <sys/socket.h>

namespace {

enum Kind : std::uint8_t { RelayBytes, DeviceReply, DeviceTimeOut, Pause, Kinds };

constexpr MissionKey kMission = Session::GetLiveMission(3);
constexpr std::size_t kMaxSteps = 48;
constexpr std::string_view kHead = "\x78\x56\x34\x12";
constexpr const char* kJoined = "0A 1C 0B";
/// The relay's read time-out is 60 s and the device's answer may take 30 s.
constexpr auto kEndBound = 100s;

/// Takes what has arrived on the socket without waiting.
std::string Drain(MsSocket sock)
{
    std::string bytes;
    char buffer[4096];
    pollfd ready{sock, POLLIN, 0};
    while (poll(&ready, 1, 0) > 0) {
        const ssize_t count = recv(sock, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

class Relay {
public:
    Relay()
    {
        Require(listen(m_listener.sock.Get(), 4) == 0);
        setenv("P2PQUORVA_RELAY_ACCESS", "123456789", 1);
        m_rig.onFrame = [](const MediaFrameInfo&, const char*, int, bool) { return 0; };
    }

    void Play(std::string_view input)
    {
        m_rig.OpenCloud();
        m_rig.Build();
        m_rig.OnLoop([this] {
            m_rig.session->Routes().SetLanAddress("", 0);
            m_rig.session->Routes().SetRelayAddress("127.0.0.1", m_listener.address.port);
            m_rig.session->AddStream(kMission, VideoType::Live, 3);
            Require(m_rig.session->ConnectStream(kMission).code == 0);
        });
        Accept();
        ByteReader reader(input);
        for (std::size_t step = 0; step < kMaxSteps && reader.Left() > 0; ++step) {
            const auto kind = reader.Big<std::uint8_t>() % Kinds;
            const auto select = reader.Big<std::uint8_t>();
            Act(static_cast<Kind>(kind), select, reader.Take(reader.Big<std::uint8_t>()));
        }
        Finish();
        m_rig.Close();
        m_link.Reset();
        m_rig.TakeEvents();
    }

private:
    void Accept()
    {
        pollfd ready{m_listener.sock.Get(), POLLIN, 0};
        Require(poll(&ready, 1, 10'000) > 0);
        m_link = UniqueSocket(accept(m_listener.sock.Get(), nullptr, nullptr));
        Require(static_cast<bool>(m_link));
        m_fromRelay.clear();
        m_fromLibrary.clear();
        m_bJoinAsked = m_bHungUp = false;
        m_join.reset();
        while (m_fromLibrary.size() < 90) {
            Settle();
            m_fromLibrary += Drain(m_link.Get());
        }
        Require(m_fromLibrary.substr(0, 90) ==
                Hex("78563412 10010000 4E000000 'DEV'") + std::string(11, '\0') + "123456789" + std::string(55, '\0'));
        m_fromLibrary.erase(0, 90);
    }

    void Act(Kind kind, std::uint8_t select, std::string_view bytes)
    {
        if (kind == RelayBytes && !m_bHungUp) {
            m_fromRelay.append(bytes);
            send(m_link.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (select == 0xFF) {
                shutdown(m_link.Get(), SHUT_WR);
                m_bHungUp = true;
            }
        } else if (kind == DeviceReply && m_join) {
            m_rig.Answer(*m_join, select & 1 ? 0x201A : 0x20FF, bytes);
        } else if (kind == DeviceTimeOut && m_join) {
            m_rig.TimeOut(*m_join);
        } else if (kind == Pause) {
            Skip(select * 100ms);
        }
        Settle();
        Observe();
    }

    /// A stream that still stands is given what it waits for. Once the link is relayed, the relay beats its heart on
    /// it, so that only the library can let it fall silent: the library must then beat its own heart, after this
    /// began. Otherwise the stream must end.
    void Finish()
    {
        const std::string heartbeat = Hex("78563412 00000000 00000000");
        if (!m_bJoinAsked && !m_bHungUp)
            Act(RelayBytes, 0, Hex("78563412 00000000 08000000 05000000 FFFFFFFF"));
        const std::size_t before = m_fromLibrary.size();
        for (auto skipped = 0ms; skipped < kEndBound; skipped += 1s) {
            if (!m_rig.HasStream(kMission))
                return;
            if (m_join)
                m_rig.Answer(*m_join, 0x201A, Hex(kJoined));
            Settle();
            Observe();
            const std::size_t forward = m_fromLibrary.find(Hex("78563412 14010000"));
            if (forward != std::string::npos) {
                if (m_fromLibrary.find(heartbeat, std::max(before, forward + 24)) != std::string::npos)
                    return;
                if (!m_bHungUp)
                    send(m_link.Get(), heartbeat.data(), heartbeat.size(), MSG_NOSIGNAL);
            }
            Skip(1s);
        }
        Require(false);
    }

    /// Takes what the library has sent on the link and to the device.
    void Observe()
    {
        m_fromLibrary += Drain(m_link.Get());
        while (m_rig.sent.Size() != 0) {
            const std::optional<SentMessage> message = m_rig.sent.Take();
            if (message->command != 0x2019)
                continue;
            Require(!std::exchange(m_bJoinAsked, true));
            Require(FromSomeBindAnswer(message->payload));
            m_join = message;
        }
    }

    /// Whether the request carries the numbers of an eight-byte relay message that was sent.
    bool FromSomeBindAnswer(std::string_view payload) const
    {
        for (std::size_t at = m_fromRelay.find(kHead); at != std::string::npos; at = m_fromRelay.find(kHead, at + 1)) {
            if (m_fromRelay.size() < at + 20)
                break;
            ByteReader answer(std::string_view(m_fromRelay).substr(at + 8, 12));
            if (answer.Little<std::uint32_t>() != 8)
                continue;
            const auto nSessionId = answer.Little<std::int32_t>();
            const auto nSockFd = answer.Little<std::int32_t>();
            if (payload == tars::Encode(R2019{3, kLoopback, m_listener.address.port, nSessionId, nSockFd}))
                return true;
        }
        return false;
    }

    /// The session's loop has read what was sent to it.
    void Settle()
    {
        m_rig.OnLoop([] {});
        m_rig.OnLoop([] {});
    }

    /// The timers that the skip makes due run before the next step, so an input replays the same way.
    void Skip(std::chrono::milliseconds amount)
    {
        SkipTime(amount);
        m_rig.OnLoop([] {});
    }

    SessionRig m_rig;
    const BoundSocket m_listener{TCPOpen()};
    UniqueSocket m_link;
    std::string m_fromRelay;
    std::string m_fromLibrary;
    std::optional<SentMessage> m_join;
    bool m_bJoinAsked = false;
    bool m_bHungUp = false;
};

std::string MakeStep(Kind kind, std::uint8_t select, const std::string& bytes = {})
{
    return ByteWriter()
        .Big<std::uint8_t>(kind)
        .Big<std::uint8_t>(select)
        .Big<std::uint8_t>(bytes.size())
        .Append(bytes)
        .Take();
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    const std::string heartbeat = Hex("78563412 00000000 00000000");
    const std::string bindAnswer = Hex("78563412 EFBEADDE 08000000 05000000 FFFFFFFF");
    return {
        MakeStep(RelayBytes, 0, heartbeat + bindAnswer + bindAnswer) + MakeStep(DeviceReply, 0, Hex("00000000")) +
            MakeStep(Pause, 250) + MakeStep(DeviceReply, 1, Hex(kJoined)) + MakeStep(RelayBytes, 0, heartbeat) +
            MakeStep(Pause, 100),
        MakeStep(RelayBytes, 0, bindAnswer.substr(0, 7)) + MakeStep(RelayBytes, 0, bindAnswer.substr(7)) +
            MakeStep(DeviceReply, 0, Hex("07000000")),
        MakeStep(RelayBytes, 0, bindAnswer) + MakeStep(DeviceReply, 1, Hex("0A 1C 6C 0B")) + MakeStep(DeviceTimeOut, 0),
        MakeStep(RelayBytes, 0, Hex("78563412 11010000 04000000 01000000")),
        MakeStep(RelayBytes, 0xFF, heartbeat),
        MakeStep(Pause, 255) + MakeStep(Pause, 255) + MakeStep(Pause, 100) + MakeStep(RelayBytes, 0, bindAnswer),
    };
}

void FuzzOne(std::string_view input)
{
    static Relay relay;
    const FaultLog log;
    relay.Play(input);
    log.Check();
}

// A STUN server with two addresses, played by the fuzzer, against NAT detection and the measurement of the port law.
//
// The first byte of an input chooses the detection's options; the rest is a list of steps: a flags byte, a length
// byte and that many bytes of answer. The flags fill in what a fuzzer cannot guess: the transaction id of the request
// answered, and the addresses of the server and of the host. No fault may have been caught on the way. At the end a
// server that answers every request as it should takes over, and the detection must report within a bounded skipped
// time, with a report that agrees with itself.
#include "fuzz/FaultLog.h"
#include "fuzz/Fuzz.h"
#include "platform/Log.h"
#include "runtime/Bytes.h"
#include "runtime/stun/StunNatType.h"
#include "support/Hex.h"
#include "support/Loopback.h"
#include "support/Time.h"

#include <map>
#include <poll.h>

namespace {

enum Flag : std::uint8_t {
    kTestMask = 0x07,       ///< Answers the latest request of test 1, 2, 3, 10 or 11; 5 to 7 answer none in particular.
    kFromChanged = 0x08,    ///< Sent from the server's second address.
    kChangedIsOurs = 0x10,  ///< CHANGED-ADDRESS becomes the server's second address.
    kMappedIsSource = 0x20, ///< MAPPED-ADDRESS becomes where the request came from.
    kSkip = 0x40,           ///< 300 ms, or 30 s with kLongSkip.
    kLongSkip = 0x80,       ///< 3 s.
};

constexpr std::uint8_t kTests[] = {1, 2, 3, 10, 11};
constexpr std::size_t kMaxSteps = 48;
constexpr std::size_t kIdAt = 4;
constexpr std::size_t kIdSize = 16;
/// A blocked detection waits up to 99 s before it asks again, and a law round that failed up to 24 s.
constexpr auto kReportBound = 200s;

struct Request {
    std::string id;
    Endpoint from;
    bool answered = false;
};

class Rig {
public:
    explicit Rig(std::uint8_t options)
    {
        const auto onResult = [](StunNatType*, const NatDescription& nat, const char* debugText, void* user) {
            auto& rig = *static_cast<Rig*>(user);
            Require(!rig.m_report);
            rig.m_detector.reset();
            rig.m_report = nat;
            rig.m_debugText = debugText;
        };
        const StunNatTypeParam param{m_server.address, (options & 1) != 0, (options & 2) != 0, {}};
        Require(GroundMsCall(Ground(), -1, [&] {
                    m_detector.reset(StunNatTypeCreate(Ground()));
                    return StunNatTypeStart(m_detector.get(), param, onResult, this);
                }) == 0);
        TakeRequests();
    }

    ~Rig()
    {
        GroundMsRun(Ground(), [this] { m_detector.reset(); });
    }

    void Step(std::uint8_t flags, std::string answer)
    {
        const std::uint8_t choice = flags & kTestMask;
        const auto latest = choice < std::size(kTests) ? m_latest.find(kTests[choice]) : m_latest.end();
        const Request* request = latest != m_latest.end() ? &latest->second : m_last;
        if (!request)
            return;
        if (flags & (kChangedIsOurs | kMappedIsSource)) {
            if (auto message = stunParseMessage(answer)) {
                if ((flags & kChangedIsOurs) && message->changedAddress)
                    message->changedAddress = m_changed.address;
                if ((flags & kMappedIsSource) && message->mappedAddress)
                    message->mappedAddress = request->from;
                answer = stunEncodeMsg(*message);
            }
        }
        if (latest != m_latest.end() && answer.size() >= kIdAt + kIdSize)
            answer.replace(kIdAt, kIdSize, request->id);
        Send(flags & kFromChanged ? m_changed : m_server, answer, request->from);
        if (flags & (kSkip | kLongSkip))
            Skip((flags & kSkip) && (flags & kLongSkip) ? 30s : flags & kLongSkip ? 3s : 300ms);
        TakeRequests();
    }

    /// Every request now gets the answer that a server on this machine would give.
    void Finish()
    {
        for (auto skipped = 0ms; !m_report && skipped < kReportBound; skipped += 500ms) {
            for (auto& [id, request] : m_requests) {
                if (!std::exchange(request.answered, true))
                    Send(m_server, Answer(request), request.from);
            }
            Settle();
            TakeRequests();
            if (!m_report)
                Skip(500ms);
            TakeRequests();
        }
        Require(m_report.has_value());

        const NatDescription& nat = *m_report;
        Require(nat.type <= NatTypeCode::Firewall &&
                (nat.type == NatTypeCode::Symmetric) == (nat.law != PortChangeLaw::None));
        Require(nat.law != PortChangeLaw::Increase || nat.portChangeValue >= 0);
        Require(nat.law != PortChangeLaw::Decrease || nat.portChangeValue <= 0);
        const std::string head = Format("NatType: %d, bPreservePort: %d, bHairpin: %d", static_cast<int>(nat.type),
                                        nat.preservePort, nat.hairpin);
        Require(m_debugText.compare(0, head.size(), head) == 0);
    }

private:
    static GroundMs* Ground()
    {
        static GroundMs* const ground = GroundMsInit("Stun");
        return ground;
    }

    /// The detector has read what was sent to it, and sent what that made it send.
    static void Settle()
    {
        GroundMsRun(Ground(), [] {});
        GroundMsRun(Ground(), [] {});
    }

    /// The timers that the skip makes due run before the next answer, so an input replays the same way.
    static void Skip(std::chrono::milliseconds amount)
    {
        SkipTime(amount);
        GroundMsRun(Ground(), [] {});
    }

    void Send(const BoundSocket& from, std::string_view bytes, Endpoint to)
    {
        SendToMs(from.sock.Get(), bytes.data(), bytes.size(), to);
        Settle();
    }

    std::string Answer(const Request& request) const
    {
        StunMessage answer;
        answer.type = 0x0101;
        answer.transactionId = request.id;
        answer.mappedAddress = request.from;
        answer.changedAddress = m_changed.address;
        return stunEncodeMsg(answer);
    }

    void TakeRequests()
    {
        for (const BoundSocket* sock : {&m_server, &m_changed}) {
            pollfd ready{sock->sock.Get(), POLLIN, 0};
            while (poll(&ready, 1, 0) > 0) {
                std::string datagram(2048, '\0');
                Endpoint from;
                const int length = RecvFromMs(sock->sock.Get(), datagram.data(), datagram.size(), from);
                if (length < static_cast<int>(kIdAt + kIdSize))
                    continue;
                datagram.resize(static_cast<std::size_t>(length));
                const std::string id = datagram.substr(kIdAt, kIdSize);
                auto& request = m_requests.try_emplace(id, Request{id, from}).first->second;
                m_latest[static_cast<std::uint8_t>(id[0])] = request;
                m_last = &request;
            }
        }
    }

    const BoundSocket m_server{UDPOpen()};
    const BoundSocket m_changed{UDPOpen()};
    StunNatTypePtr m_detector;
    std::map<std::string, Request> m_requests;
    std::map<std::uint8_t, Request> m_latest;
    const Request* m_last = nullptr;
    std::optional<NatDescription> m_report;
    std::string m_debugText;
};

std::string Step(unsigned flags, const std::string& answer)
{
    return ByteWriter().Big<std::uint8_t>(flags).Big<std::uint8_t>(answer.size()).Append(answer).Take();
}

/// A Binding Response with MAPPED-ADDRESS, and CHANGED-ADDRESS when one is given.
std::string Answer(const char* mapped, const char* changed = nullptr)
{
    const std::string attributes =
        std::string("0001 0008 0001") + mapped + (changed ? std::string("0005 0008 0001") + changed : "");
    return Hex(Format("0101 %04zX 'sixteen byte id.'", Hex(attributes).size()) + attributes);
}

} // namespace

std::vector<std::string> FuzzSeeds()
{
    // Public addresses that are not this machine's, so that the host is behind a NAT.
    const std::string binding = Answer("07D0 C6336407", "0000 00000000");
    return {
        // Symmetric, then a law round whose ports step by 1.
        Hex("01") + Step(0 | kChangedIsOurs | kSkip, binding) + Step(3, Answer("07D1 C6336407")) +
            Step(0 | kChangedIsOurs | kSkip, Answer("07D2 C6336407", "0000 00000000")) +
            Step(3, Answer("07D3 C6336407")),
        // Full cone; then port restricted after the verdict's time, with the hairpin test.
        Hex("01") + Step(0 | kChangedIsOurs | kSkip, binding) + Step(1 | kFromChanged, Answer("07D0 C6336407")),
        Hex("03") + Step(0 | kChangedIsOurs | kSkip, binding) + Step(3, Answer("07D0 C6336407")) +
            Step(4 | kLongSkip, Answer("07D0 C6336407")),
        // Open: the mapped address is this machine's own.
        Hex("00") + Step(0 | kChangedIsOurs | kMappedIsSource | kSkip, binding) +
            Step(2 | kSkip, Answer("07D0 C6336407")),
        // Blocked, and asked again; a law round that is never finished.
        Hex("01") + Step(7 | kLongSkip | kSkip, "") + Step(0 | kLongSkip, binding),
        Hex("01") + Step(0 | kChangedIsOurs | kSkip, binding) + Step(3, Answer("0999 C6336407")) +
            Step(0, Answer("07D2 C6336407", "0000 00000000")) + Step(7 | kLongSkip, "") +
            Step(7 | kSkip | kLongSkip, ""),
    };
}

void FuzzOne(std::string_view input)
{
    if (input.empty())
        return;
    const FaultLog log;
    {
        Rig rig(static_cast<std::uint8_t>(input[0]));
        ByteReader reader(input.substr(1));
        for (std::size_t step = 0; step < kMaxSteps && reader.Left() > 0; ++step) {
            const auto flags = reader.Big<std::uint8_t>();
            rig.Step(flags, std::string(reader.Take(reader.Big<std::uint8_t>())));
        }
        rig.Finish();
    }
    log.Check();
}

// A sender and a receiver against each other in simulated time, over a link that loses, delays, reorders and
// duplicates. The seed decides everything.
#include "runtime/sct/SctLogicFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

/// No byte has reached a willing reader for this long: a stall. Bad luck at the worst loss rate stays well below it.
constexpr SctTime kStall = 60s;
/// An ACK2 with the wrong number can pass for the answer to an old ACK, and the time-outs grow with that round trip.
constexpr SctTime kStallWithFalseRtt = 10min;

struct Scenario {
    SctTerms terms = SessionTerms(1);
    std::vector<std::size_t> messages;
    SctTime writeGap{0}; ///< At most.
    SctTime delay = 1ms;
    SctTime jitter{0};
    unsigned lossPercent = 0;
    unsigned duplicatePercent = 0;
    /// The first copies of this many packets at the end of the stream are lost.
    int lostTail = 0;
    /// The reader pauses now and then, for at most this long.
    SctTime pause{0};
    /// Some senders put the acknowledged sequence number into an ACK2, in place of the ACK's number.
    bool ack2EchoesSeq = false;
};

class Simulation final : SctCarrier {
public:
    Simulation(const Scenario& scenario, std::mt19937& random) : m_scenario(scenario), m_random(random)
    {
        SctTime when{0};
        int packets = 0;
        for (const std::size_t length : scenario.messages) {
            std::string message(length, '\0');
            for (std::size_t at = 0; at < length; at += 61)
                message[at] = static_cast<char>(random());
            m_written += message;
            packets += static_cast<int>((length - 1) / static_cast<std::size_t>(scenario.terms.mss) + 1);
            At(when += UpTo(scenario.writeGap), [this, message] {
                m_output.Push(message);
                SctOutputDrain();
            });
        }
        m_tailToLose = SeqInc(scenario.terms.initialSeq, packets - std::min(scenario.lostTail, packets));
    }

    /// Runs until the sender has nothing left to do. Returns what went wrong, or nothing.
    std::string Run()
    {
        while (m_read.size() < m_written.size() || m_sender.Deadline() != kSctNever) {
            const SctTime event = m_events.empty() ? kSctNever : m_events.begin()->first;
            m_now = std::min({event, m_sender.Deadline(), m_receiver.Deadline()});
            if (m_now - (m_scenario.ack2EchoesSeq ? kStallWithFalseRtt : kStall) > m_lastProgress)
                return Format("stalled after %zu of %zu bytes", m_read.size(), m_written.size());
            if (event == m_now)
                m_events.extract(m_events.begin()).mapped()();
            m_sender.OnTimer(m_now);
            m_receiver.OnTimer(m_now);
        }
        return m_bInvalidNak ? "a NAK was invalid" : m_read != m_written ? "the bytes differ" : "";
    }

private:
    bool Chance(unsigned percent) { return m_random() % 100 < percent; }
    SctTime UpTo(SctTime most) { return most * static_cast<int>(m_random() % 1001) / 1000; }
    void At(SctTime time, std::function<void()> event) { m_events.emplace(time, std::move(event)); }

    void SendPacket(SctHeader header, std::string_view body) override
    {
        if (!header.IsControl() && header.Seq() == m_tailToLose) {
            m_tailToLose = SeqInc(m_tailToLose);
            return;
        }
        if (header.IsControl() && header.Type() == SctCtrlType::Ack2 && m_scenario.ack2EchoesSeq)
            header.info = static_cast<std::uint32_t>(m_lastAckSeen);
        for (int copies = Chance(m_scenario.duplicatePercent) ? 2 : 1; copies > 0; --copies) {
            if (Chance(m_scenario.lossPercent))
                continue;
            // Packets that leave together arrive one transmission time apart.
            m_linkFree = std::max(m_linkFree, m_now) + 20us;
            At(m_linkFree + m_scenario.delay + UpTo(m_scenario.jitter),
               [this, datagram = header.Encode().append(body)] { Arrive(PacketOf(datagram)); });
        }
    }

    void Arrive(SctPacketPtr packet)
    {
        if (!packet->header.IsControl()) {
            m_receiver.IncomingOnData(packet, m_now);
        } else if (packet->header.Type() == SctCtrlType::Ack) {
            m_lastAckSeen = SctAck::Decode(packet->Body()).value().nextExpected;
            m_sender.OutgoingOnAck(*packet, m_now);
        } else if (packet->header.Type() == SctCtrlType::Nak) {
            m_bInvalidNak = !m_sender.OutgoingOnNak(*packet, m_now) || m_bInvalidNak;
        } else {
            m_receiver.SctOnAck2(*packet, m_now);
        }
    }

    void SctOutputDrain() override
    {
        if (!m_output.IsEmpty())
            m_sender.SctSenderAddData(m_output, m_now);
    }

    void SocketGotData() override
    {
        while (!m_bPaused && m_receiver.SctPullInput(m_input, 0x4000, m_now)) {
            const std::size_t before = m_read.size();
            m_read.resize(before + m_input.Length());
            m_input.Read(&m_read[before], m_input.Length());
            m_lastProgress = m_now;
            if (m_scenario.pause > 0s && Chance(5))
                Pause();
        }
    }

    void Pause()
    {
        m_bPaused = true;
        At(m_lastProgress += UpTo(m_scenario.pause), [this] {
            m_bPaused = false;
            m_receiver.AnnounceRoom();
            SocketGotData();
        });
    }

    const Scenario& m_scenario;
    std::mt19937& m_random;
    SctTime m_now{0};
    SctTime m_linkFree{0};
    SctTime m_lastProgress{0};
    std::multimap<SctTime, std::function<void()>> m_events;
    SctOutput m_output;
    SctInput m_input;
    SctSender m_sender{*this, m_scenario.terms, m_now};
    SctReceiver m_receiver{*this, m_scenario.terms, m_now};
    std::string m_written;
    std::string m_read;
    SctSeq m_tailToLose = 0;
    SctSeq m_lastAckSeen = 0;
    bool m_bPaused = false;
    bool m_bInvalidNak = false;
};

Scenario RandomScenario(std::mt19937& random)
{
    const auto oneOf = [&](auto... choices) {
        const std::common_type_t<decltype(choices)...> all[] = {choices...};
        return all[random() % std::size(all)];
    };
    Scenario scenario;
    const auto offset = static_cast<SctSeq>(random() % 99);
    scenario.terms.initialSeq = oneOf(1 + offset, kSctMaxSeq - offset);
    scenario.terms.mss = oneOf(1400, 1400, 444);
    scenario.terms.peerFlowWindow = scenario.terms.recvPackets = oneOf(46, 46, 15, 1024);
    const std::size_t longest = oneOf(300U, 5000U, 40'000U);
    scenario.messages.resize(oneOf(1U, 3U, 12U, 25U));
    for (std::size_t& length : scenario.messages)
        length = 1 + random() % longest;
    scenario.writeGap = oneOf(0ms, 40ms, 3s);
    scenario.delay = oneOf(50us, 10ms, 40ms, 200ms);
    scenario.jitter = oneOf(0ms, 2ms, 30ms);
    scenario.lossPercent = oneOf(0U, 1U, 5U, 10U, 20U, 20U);
    scenario.duplicatePercent = oneOf(0U, 10U);
    scenario.lostTail = oneOf(0, 1, 4);
    scenario.pause = oneOf(0s, 0s, 2s);
    scenario.ack2EchoesSeq = random() % 4 == 0;
    return scenario;
}

/// The receiver's log of dropped packets would bury the seed of a failure.
std::string RunQuietly(const Scenario& scenario, std::mt19937& random)
{
    testing::internal::CaptureStdout();
    std::string fault = Simulation(scenario, random).Run();
    testing::internal::GetCapturedStdout();
    return fault;
}

} // namespace

TEST(SctSimulation, EveryByteArrivesOnceAndInOrder)
{
    for (unsigned seed = 1; seed <= 1200; ++seed) {
        std::mt19937 random(seed);
        ASSERT_EQ(RunQuietly(RandomScenario(random), random), "") << "seed " << seed;
    }
}

TEST(SctSimulation, AMessageLongerThanTheSendRingArrivesWhole)
{
    Scenario scenario;
    scenario.terms = {kSctMaxSeq - 9000, 444, 3325, 46, 3325};
    scenario.messages = {100, 20'000 * 444, 100};
    scenario.delay = 200ms;
    scenario.lossPercent = 2;
    std::mt19937 random(1);
    EXPECT_EQ(RunQuietly(scenario, random), "");
}

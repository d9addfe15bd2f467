// For testing a sender or a receiver on its own, in simulated time.
#pragma once

#include "runtime/sct/SctReceiver.h"
#include "runtime/sct/SctSender.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

inline SctPacketPtr PacketOf(std::string_view datagram)
{
    auto packet = std::make_unique<SctPacket>();
    std::copy(datagram.begin(), datagram.end(), packet->bytes.begin());
    return packet->Parse(datagram.size()) ? std::move(packet) : nullptr;
}

/// The sizes that message sessions use.
inline SctTerms SessionTerms(SctSeq initialSeq)
{
    return {initialSeq, /*mss*/ 1400, /*peerFlowWindow*/ 46, /*sendPackets*/ 46, /*recvPackets*/ 46};
}

/// Keeps what is sent.
class RecordingCarrier : public SctCarrier {
public:
    struct Sent {
        SctTime time;
        SctHeader header;
        std::string body;
    };

    virtual ~RecordingCarrier() = default;

protected:
    void SendPacket(SctHeader header, std::string_view body) override
    {
        m_sent.push_back({m_now, header, std::string(body)});
    }
    void SctOutputDrain() override {}
    void SocketGotData() override {}

    /// Lets time pass and runs the timer whenever it is due.
    template <class Half>
    void RunTimer(Half& half, SctTime span)
    {
        const SctTime end = m_now + span;
        while (half.Deadline() <= end) {
            m_now = std::max(m_now, half.Deadline());
            half.OnTimer(m_now);
        }
        m_now = end;
    }

    std::vector<Sent> TakeSent() { return std::exchange(m_sent, {}); }

    SctTime m_now{0};
    std::vector<Sent> m_sent;
};

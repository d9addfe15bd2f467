#include "runtime/sct/SctLogicFixture.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class SctReceiving : public testing::Test, protected RecordingCarrier {
protected:
    SctReceiving() { Start(SessionTerms(1)); }

    void Start(const SctTerms& terms) { m_receiver.emplace(static_cast<SctCarrier&>(*this), terms, m_now); }
    void Pass(SctTime span) { RunTimer(*m_receiver, span); }

    /// A packet of one byte. Returns whether it was stored.
    bool Data(std::uint32_t seq, std::uint32_t flags = 0)
    {
        SctPacketPtr packet = PacketOf(SctHeader{seq, flags}.Encode() + "x");
        m_receiver->IncomingOnData(packet, m_now);
        return packet == nullptr;
    }

    void Ack2(std::uint32_t ackNo)
    {
        m_receiver->SctOnAck2(*PacketOf(SctHeader::Control(SctCtrlType::Ack2, ackNo).Encode()), m_now);
    }

    SctAck LastAck() { return SctAck::Decode(m_sent.at(m_sent.size() - 1).body).value(); }

    std::vector<std::int64_t> TakeTimesMs()
    {
        std::vector<std::int64_t> times;
        for (const Sent& sent : TakeSent())
            times.push_back(sent.time / 1ms);
        return times;
    }

    std::optional<SctReceiver> m_receiver;
    SctInput m_input;
};

/// The capacity after sixteen probe pairs with this gap, but for the last.
int CapacityAfter(SctTime gap, SctTime lastGap)
{
    SctMeters meters(0s);
    for (std::uint32_t pair = 1; pair <= 16; ++pair) {
        meters.OnPacket({16 * pair}, pair * 1s);
        meters.OnPacket({16 * pair + 1}, pair * 1s + (pair < 16 ? gap : lastGap));
    }
    return meters.SctLinkCapacity();
}

} // namespace

TEST_F(SctReceiving, AcknowledgesEverySixthPacketAndEachMessageAtOnceAndTheRestLater)
{
    Start(SessionTerms(2));
    for (std::uint32_t seq = 2; seq <= 7; ++seq) {
        EXPECT_THAT(m_sent, IsEmpty());
        Pass(10ms);
        Data(seq);
    }
    // Next 8, RTT 100 ms, delay figure 50, room for 39, 100 packets a second, capacity 16 * 62.
    ASSERT_EQ(m_sent.size(), 1U);
    EXPECT_EQ(ToHex(m_sent[0].header.Encode() + m_sent[0].body),
              ToHex(Hex("80020000 00000001 00000000 00000000 00000008 000186A0 00000032 00000027 00000064 000003E0")));
    Data(8, kSctFirstOfMessage | kSctLastOfMessage);
    Data(9);
    Pass(200ms);
    EXPECT_EQ(LastAck().nextExpected, 10);
    EXPECT_THAT(TakeTimesMs(), ElementsAre(60, 60, 210));
}

TEST_F(SctReceiving, RepeatsAnAckUntilItIsConfirmedAndMeasuresTheRoundTrip)
{
    Data(1, kSctLastOfMessage);
    Pass(3s);
    EXPECT_THAT(TakeTimesMs(), ElementsAre(0, 200, 503, 911, 1426, 2050, 2785, 2985));
    Ack2(99);
    EXPECT_NE(m_receiver->Deadline(), kSctNever);
    Ack2(7);
    EXPECT_EQ(m_receiver->Deadline(), kSctNever);
    Ack2(6);
    Data(2, kSctLastOfMessage);
    EXPECT_EQ(LastAck().rttUs, (215'000 + 7 * 100'000) / 8);
    Ack2(8);
    EXPECT_NE(m_receiver->Deadline(), kSctNever) << "that confirms an older state";
}

TEST_F(SctReceiving, ReportsGapsAtOnceAndAgainAtGrowingIntervals)
{
    for (const std::uint32_t seq : {1, 2, 4, 5, 9})
        Data(seq);
    EXPECT_FALSE(Data(4));
    EXPECT_FALSE(Data(2));
    Pass(7s);
    ASSERT_EQ(m_sent.size(), 8U);
    EXPECT_EQ(m_sent[0].header.Encode() + m_sent[0].body, Hex("80030000 00000000 00000000 00000000 00000003"));
    EXPECT_EQ(m_sent[1].body, Hex("80000006 00000008"));
    EXPECT_EQ(m_sent[2].body, Hex("00000003 80000006 00000008"));
    EXPECT_THAT(TakeTimesMs(), ElementsAre(0, 0, 400, 1100, 2100, 3400, 5000, 6600));

    for (const std::uint32_t seq : {3, 6, 7})
        Data(seq, kSctLastOfMessage);
    EXPECT_THAT(m_sent, IsEmpty());
    Data(8);
    EXPECT_EQ(LastAck().nextExpected, 10);
}

TEST_F(SctReceiving, ANakHoldsAtMost128Words)
{
    SctTerms terms = SessionTerms(1);
    terms.recvPackets = 1024;
    Start(terms);
    Data(2);
    for (std::uint32_t seq = 5; seq < 600; seq += 3)
        Data(seq);
    Pass(400ms);
    EXPECT_EQ(m_sent.back().body.size(), 127U * 4) << "one number and 63 ranges; the next range would be cut";
}

TEST_F(SctReceiving, AFullBufferDropsPacketsAndAResumedReaderReopensTheWindow)
{
    EXPECT_FALSE(Data(46));
    for (std::uint32_t seq = 1; seq <= 45; ++seq)
        EXPECT_TRUE(Data(seq, kSctLastOfMessage));
    EXPECT_FALSE(Data(46));
    EXPECT_EQ(LastAck().freeBuffer, 2);
    TakeSent();

    m_receiver->AnnounceRoom();
    m_receiver->SctPullInput(m_input, 10, m_now);
    EXPECT_EQ(m_input.Length(), 10U);
    EXPECT_THAT(m_sent, IsEmpty());
    m_receiver->SctPullInput(m_input, 100, m_now);
    EXPECT_EQ(m_input.Length(), 45U);
    EXPECT_EQ(LastAck().freeBuffer, 45);
}

TEST_F(SctReceiving, AReadersPauseIsNotReportedAsASlowPath)
{
    for (std::uint32_t seq = 1; seq <= 45; ++seq) {
        Pass(1ms);
        Data(seq, kSctLastOfMessage);
    }
    const SctAck before = LastAck();
    EXPECT_EQ(before.arrivalSpeed, 1000);
    for (int repeat = 0; repeat < 100; ++repeat) {
        Pass(200ms);
        Data(49);
    }

    m_receiver->AnnounceRoom();
    m_receiver->SctPullInput(m_input, 100, m_now);
    Pass(100ms);
    Data(46, kSctLastOfMessage);
    EXPECT_EQ(LastAck().nextExpected, 47);
    EXPECT_EQ(LastAck().arrivalSpeed, 1000);
    EXPECT_EQ(LastAck().linkCapacity, before.linkCapacity);
}

TEST(SctMeters, LinkCapacityTamesOutliersAndNeverOverflows)
{
    EXPECT_EQ(CapacityAfter(1ms, 100ms), 688);
    EXPECT_EQ(CapacityAfter(0ns, 0ns), 0);
    EXPECT_EQ(CapacityAfter(1ns, 1ns), 941'176'464);
    EXPECT_EQ(CapacityAfter(900ms, 900ms), 0);
}

TEST(SctMeters, ArrivalSpeedCoversTheLastFifteenAcks)
{
    SctMeters meters(0s);
    EXPECT_EQ(meters.SctArrivalSpeed(0s), 0);
    for (std::uint32_t seq = 0; seq < 300; ++seq)
        meters.OnPacket({seq}, 1ns);
    EXPECT_EQ(meters.SctArrivalSpeed(1ns), 0x7FFFFFFF);
    for (int ack = 1; ack <= 14; ++ack)
        EXPECT_EQ(meters.SctArrivalSpeed(ack * 1s), 300 / ack);
    EXPECT_EQ(meters.SctArrivalSpeed(15s), 0);
}

TEST(SctMeters, DelayFigureComparesArrivalWithDeparture)
{
    // Sent every 10 ms, arriving every 40: off by 75 percent of the time.
    SctMeters meters(0s);
    for (std::uint32_t i = 1; i <= 16; ++i)
        meters.OnPacket({i, 0, 10 * i}, i * 40ms);
    EXPECT_EQ(meters.DelayFigure(), (7 * 50 + 75) / 8);
}

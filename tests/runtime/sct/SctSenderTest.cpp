#include "runtime/sct/SctLogicFixture.h"
#include "support/Hex.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class SctSending : public testing::Test, protected RecordingCarrier {
protected:
    void Start(const SctTerms& terms) { m_sender.emplace(static_cast<SctCarrier&>(*this), terms, m_now); }
    void Pass(SctTime span) { RunTimer(*m_sender, span); }

    void Write(std::size_t length)
    {
        m_output.Push(std::string(length, 'x'));
        m_sender->SctSenderAddData(m_output, m_now);
    }

    /// Starts at number 10 and sends 10 to 14.
    void SendFive()
    {
        Start(SessionTerms(10));
        Write(5 * 1400);
        Pass(20ms);
        TakeSent();
    }

    void Ack(const SctAck& ack, std::string_view extra = {})
    {
        m_sender->OutgoingOnAck(*PacketOf(Hex("80020000 00000077 00000000 00000001") + ack.Encode().append(extra)),
                                m_now);
    }

    void Ack(SctSeq nextExpected, int window = 46) { Ack({nextExpected, 0, 0, window, 0, 0}); }

    bool Nak(std::string_view words)
    {
        return m_sender->OutgoingOnNak(*PacketOf(Hex("80030000 00000000 00000000 00000001") + Hex(words)), m_now);
    }

    /// The data packets sent since the last look, as "number@microseconds".
    std::vector<std::string> Schedule()
    {
        std::vector<std::string> schedule;
        for (const Sent& sent : TakeSent()) {
            if (!sent.header.IsControl())
                schedule.push_back(std::to_string(sent.header.Seq()) + "@" + std::to_string(sent.time / 1us));
        }
        return schedule;
    }

    SctOutput m_output;
    std::optional<SctSender> m_sender;
};

SctAck Report(int arrivalSpeed, int linkCapacity)
{
    return {0, 0, 0, 46, arrivalSpeed, linkCapacity};
}

} // namespace

TEST_F(SctSending, CutsMessagesAndPacesThemWithProbePairs)
{
    Start(SessionTerms(14));
    Write(2801);
    Write(2800);
    Write(1);
    Pass(50ms);
    std::vector<std::string> packets;
    for (const Sent& sent : m_sent)
        packets.push_back(ToHex(sent.header.Encode().substr(0, 12)) + " + " + std::to_string(sent.body.size()));
    EXPECT_THAT(packets, ElementsAre("00 00 00 0E 80 00 00 01 00 00 00 00 + 1400", //
                                     "00 00 00 0F 00 00 00 01 00 00 00 02 + 1400", //
                                     "00 00 00 10 40 00 00 01 00 00 00 07 + 1",    //
                                     "00 00 00 11 80 00 00 02 00 00 00 07 + 1400", //
                                     "00 00 00 12 40 00 00 02 00 00 00 0A + 1400", //
                                     "00 00 00 13 C0 00 00 03 00 00 00 0C + 1"));
    EXPECT_THAT(Schedule(), ElementsAre("14@0", "15@2500", "16@7500", "17@7500", "18@10000", "19@12500"));
}

TEST_F(SctSending, KeepsOneLessThanTheWindowInFlightAndAtLeastOne)
{
    for (const auto& [window, inFlight] : {std::pair{5, 4U}, {2, 1U}, {0, 1U}, {-7, 1U}}) {
        SctTerms terms = SessionTerms(1);
        terms.peerFlowWindow = window;
        Start(terms);
        Write(20 * 1400);
        Pass(100ms);
        EXPECT_EQ(Schedule().size(), inFlight) << window;
        Ack(static_cast<SctSeq>(1 + inFlight), window);
        Pass(300ms);
        EXPECT_EQ(Schedule().size(), inFlight) << window;
    }
}

TEST_F(SctSending, AnswersAcksWithTheirOwnNumberButNotTooOften)
{
    SendFive();
    Ack(11);
    ASSERT_EQ(m_sent.size(), 1U);
    EXPECT_EQ(m_sent[0].header.Encode() + m_sent[0].body, Hex("80060000 00000077 00000000 00000000 00000000"));
    Ack(11);
    EXPECT_EQ(TakeSent().size(), 2U) << "the peer repeats itself because it missed the answer";
    Pass(10ms);
    Ack(12);
    EXPECT_THAT(TakeSent(), IsEmpty());
    Pass(1us);
    Ack(13);
    EXPECT_EQ(TakeSent().size(), 1U);
}

TEST_F(SctSending, AMalformedOrImpossibleAckChangesNothing)
{
    SendFive();
    Ack(16, 2);
    Ack(9, 2);
    Ack(10 + 0x40000000, 2);
    Ack(static_cast<SctSeq>(0x8000000C), 2);
    Ack({12, 0, 0, 2, 0, 0}, "more");
    m_sender->OutgoingOnAck(*PacketOf(Hex("80020000 00000001 00000000 00000001 0000000C")), m_now);
    EXPECT_THAT(m_sent, IsEmpty());
    Write(1);
    Pass(690ms);
    EXPECT_THAT(Schedule(), testing::IsSupersetOf({"15@20000", "10@500000"}));
}

TEST_F(SctSending, RepeatsWhatANakNamesAndIsStillInFlight)
{
    SendFive();
    Ack(11);
    // Packet 10 was acknowledged after the peer wrote this.
    EXPECT_TRUE(Nak("0000000E 8000000A 0000000C 0000000A 8000000A 0000000A"));
    Pass(50ms);
    // The period has grown by a quarter, and the NAK itself costs one.
    EXPECT_THAT(Schedule(), ElementsAre("11@20000", "12@26250", "14@29375"));
}

TEST_F(SctSending, ANakForWhatWasNeverSentIsInvalid)
{
    // The last of these runs from half the sequence space away to the first packet in flight.
    for (const char* words : {"80000064 0000005A", "8000000C 0000000B", "8000000C 0000000F", "0000000B 0000000F",
                              "00000009", "80000009 0000000A", "C000000A 0000000A"}) {
        SendFive();
        EXPECT_FALSE(Nak(words)) << words;
        Pass(1s);
    }
}

TEST_F(SctSending, GoesOnResendingALostTailUntilItIsAcknowledged)
{
    SendFive();
    Pass(495ms);
    EXPECT_THAT(Schedule(), ElementsAre("10@500000", "11@512500"));
    // This frees the very packet that was to be resent next.
    Ack(13);
    Pass(530ms);
    EXPECT_THAT(Schedule(), ElementsAre("13@1015000", "14@1027500", "13@1040000"));
    Ack(15);
    EXPECT_EQ(m_sender->Deadline(), kSctNever);
}

TEST_F(SctSending, ABusyWriterDoesNotPutOffTheTimeout)
{
    SctTerms terms = SessionTerms(1);
    terms.peerFlowWindow = 2;
    Start(terms);
    for (int i = 0; i < 20; ++i) {
        Write(100);
        Pass(40ms);
    }
    EXPECT_THAT(Schedule(), ElementsAre("1@0", "1@600000"));
}

TEST_F(SctSending, FourAcksOfNothingStartAResend)
{
    SendFive();
    for (int i = 0; i < 4; ++i) {
        EXPECT_THAT(TakeSent(), IsEmpty());
        Ack(10);
        Pass(1ms);
    }
    EXPECT_THAT(Schedule(), ElementsAre("10@23000"));
}

TEST_F(SctSending, BelievesNoRoundTripAboveTenSeconds)
{
    SendFive();
    Ack({11, 12'000'000, 0, 46, 0, 0});
    Pass(50s);
    EXPECT_THAT(Schedule(), ElementsAre("11@50020000"));
}

TEST_F(SctSending, FallsBackToTheArrivalSpeedInSilenceAndStartsAfreshWhenDone)
{
    SendFive();
    Ack({11, 0, 0, 46, 50, 100});
    Pass(500ms);
    EXPECT_EQ(m_sender->Period(), 10ms);
    Pass(1ms);
    EXPECT_EQ(m_sender->Period(), 20ms);
    Ack(15);
    EXPECT_EQ(m_sender->Period(), 2500us);
}

TEST(SctRate, ShortensThePeriodGraduallyButNeverPastTheCapacity)
{
    SctRate rate(0s);
    rate.SctRateOnAck(Report(0, 10'000), 20ms, 1s);
    EXPECT_EQ(rate.Period(), 2500us);
    // 2,500,000 * (1 - (1 - 2.08e9 / 11.04e9) * 0.5)
    rate.SctRateOnAck(Report(0, 0), 20ms, 1500ms);
    EXPECT_EQ(rate.Period(), 1'485'507ns);
    rate.SctRateOnAck(Report(0, 0), 20ms, 1000h);
    EXPECT_EQ(rate.Period(), 100us);
    rate.SctRateOnAck(Report(0, 3), 20ms, 1001h);
    EXPECT_EQ(rate.Period(), 100ms);
    rate.SctRateOnAck(Report(100, 10'000), 1501ms, 1002h);
    EXPECT_EQ(rate.Period(), 8500us);
}

TEST(SctRate, SlowsDownOnceForABurstOfLossesUntilTheNextAck)
{
    SctRate rate(0s);
    rate.SctRateOnLoss(20ms, 0s);
    EXPECT_EQ(rate.Period(), 3125us);
    // 20 ms + 16 * (3.125 ms + 6.25 ms)
    rate.SctRateOnLoss(20ms, 169ms);
    EXPECT_EQ(rate.Period(), 3125us);
    rate.SctRateOnLoss(20ms, 170ms);
    EXPECT_EQ(rate.Period(), 3'906'250ns);
    rate.SctRateOnAck(Report(0, 10'000), 20ms, 5s);
    EXPECT_EQ(rate.Period(), 3125us);
}

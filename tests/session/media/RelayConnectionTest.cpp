#include "session/media/MediaFixture.h"
#include "support/Process.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr const char* kHeartbeat = "78563412 00000000 00000000";
constexpr const char* kBindAnswer = "78563412 EFBEADDE 08000000 05000000 FFFFFFFF";
constexpr const char* kForward = "78563412 14010000 16000000 CDAB4523 18200000 0A000000 0A 10 07 20 01 30 03 50 02 0B";
constexpr const char* kJoined = "0A 1C 0B";

class RelayLink : public MediaFixture {
protected:
    RelayLink()
    {
        SetEnv("P2PQUORVA_RELAY_ACCESS", "123456789");
        UseRelay();
    }

    // The simulated relay of the other tests in this process knows the default access string.
    ~RelayLink() override { SetEnv("P2PQUORVA_RELAY_ACCESS", "000000000"); }

    std::string Bind()
    {
        EXPECT_EQ(Start(VideoType::Live), 0);
        return port.Take(90);
    }

    SentMessage AnswerBind()
    {
        port.Send(Hex(kBindAnswer));
        return sent.Take().value_or(SentMessage{});
    }

    void Splice()
    {
        Bind();
        Answer(AnswerBind(), 0x201A, Hex(kJoined));
        ExpectBytes(kForward);
    }

    void ExpectEnd(int code)
    {
        EXPECT_EQ(events.Take(), EndEvent(code, 6));
        EXPECT_FALSE(HasStream(kMission));
        EXPECT_EQ(Pending(), 0U);
        EXPECT_TRUE(WaitFor([&] { return port.OpenLinks() == 0; }));
    }
};

TEST_F(RelayLink, BindsAsksTheDeviceForwardsAndKeepsTheLinkAlive)
{
    EXPECT_EQ(ToHex(Bind()), ToHex(Hex("78563412 10010000 4E000000 'DEV'") + std::string(11, '\0') + "123456789" +
                                   std::string(55, '\0')));
    port.Send(Hex(kHeartbeat) + Hex(kBindAnswer) + Hex(kBindAnswer));
    const SentMessage join = sent.Take().value_or(SentMessage{});
    EXPECT_THAT(join, IsMessage(0x2019, "0A 10 03 22 7F000001 31 238C 40 05 53 00000000FFFFFFFF 0B"));
    EXPECT_EQ(join.timeout, 30s);

    EXPECT_TRUE(Answer(join, 0x20FF, Hex("00000000")));
    Skip(25s);
    EXPECT_TRUE(Answer(join, 0x201A, Hex(kJoined)));
    ExpectBytes(kForward);
    EXPECT_EQ(Pending(), 0U);

    for (int beat = 0; beat < 3; ++beat) {
        port.Send(Hex(kHeartbeat) + FrameBytes("picture"));
        EXPECT_EQ(payloads.Take(), "picture");
        Skip(10s);
        ExpectBytes(kHeartbeat);
    }
    EXPECT_EQ(sent.Size(), 0U) << "the second bind answer was acted on";
    port.HangUp();
    ExpectEnd(601);
}

TEST_F(RelayLink, ReportsWhatTheRelayDidWrong)
{
    const auto sends = [&](const char* hex) { return [this, hex] { port.Send(Hex(hex)); }; };
    const std::pair<int, std::function<void()>> faults[] = {
        {UnderWine() ? 519 : 516, [&] { port.Abort(); }},    {517, [&] { Skip(60s); }},
        {518, sends("CDAB4523 22000020 08000000")},          {518, sends("78563412 11010000 00200000")},
        {518, sends("78563412 11010000 04000000 01000000")}, {519, [&] { port.HangUp(); }},
    };
    for (const auto& [code, fault] : faults) {
        Bind();
        fault();
        ExpectEnd(code);
        Bind();
        AnswerBind();
        fault();
        ExpectEnd(code);
    }
    port.Refuse();
    Start(VideoType::Live);
    ExpectEnd(515);
}

TEST_F(RelayLink, ReportsWhyTheDeviceDidNotJoin)
{
    const Outcome outcomes[] = {
        {kSilence, "", 521},
        {0x20FF, Hex("07000000"), 7},
        {0x20FF, Hex("D1070000 FF"), 2001},
        {0x20FF, Hex("000000"), 520},
        {0x201A, Hex("0A 1C 60 01 0B"), 520},
        {0x201A, Hex("0A 6C 0B"), 520},
        {0x201A, "", 520},
        {0x2100, GenericResult(0), 520},
    };
    for (const Outcome& outcome : outcomes) {
        Bind();
        const SentMessage join = AnswerBind();
        outcome.command == kSilence ? TimeOut(join) : Answer(join, outcome.command, outcome.payload);
        ExpectEnd(outcome.code);
    }

    Bind();
    roadIsUp = false;
    port.Send(Hex(kBindAnswer));
    ExpectEnd(520);
}

TEST_F(RelayLink, APendingDeviceRequestGoesWithItsStreamOrSession)
{
    Bind();
    const SentMessage first = AnswerBind();
    OnLoop([&] { session->RemoveSubSession(kMission); });
    EXPECT_FALSE(Answer(first, 0x201A, Hex(kJoined)));

    Bind();
    const SentMessage second = AnswerBind();
    Close();
    EXPECT_FALSE(Answer(second, 0x201A, Hex(kJoined)));
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(RelayLink, TalkAudioWaitsForTheForwardMessage)
{
    Bind();
    OnLoop([&] {
        session->Media().MediaBufferCreate(kTalkAudio, 3, kTalkQueueFrames);
        session->FindStream(kMission)->SendTalkAudioEvent(kTalkInterval);
    });
    mediaBuffer.PutMediaFrame("DEV", kTalkAudio, 3, "hello");
    Skip(1s);
    Answer(AnswerBind(), 0x201A, Hex(kJoined));
    ExpectBytes(kForward);
    ExpectBytes("CDAB4523 22000020 05000000 'hello'");
}

TEST_F(RelayLink, AHeartbeatThatFailsDuringAHoldLosesNoReceivedFrame)
{
    Splice();
    busy = true;
    port.Send(FrameBytes("first") + FrameBytes("second"));
    ASSERT_TRUE(WaitFor([&] { return offers > 0; }));
    port.Send(FrameBytes("still in the socket"));
    port.HangUp();
    ASSERT_TRUE(WaitFor([&] { return port.OpenLinks() == 0; }));
    // The first heartbeat draws a reset, on which a later one fails.
    for (int beat = 0; beat < 4; ++beat)
        Skip(10s);
    EXPECT_THAT(TakeEvents(), IsEmpty());

    busy = false;
    ExpectEnd(602);
    EXPECT_THAT(payloads.Items(), ElementsAre("first", "second", "still in the socket"));
}

} // namespace

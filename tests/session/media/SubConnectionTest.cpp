#include "session/media/MediaFixture.h"
#include "support/Process.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using MediaLink = MediaFixture;

TEST_F(MediaLink, OpensAStreamOnTheLocalNetworkInsideALinkFrame)
{
    OnLoop([&] { session->SetOwnLoginId(0x80000001); });
    ASSERT_EQ(Start(VideoType::Live, 1), 0);
    ExpectBytes("0000003E 0A 01 0201 11 0201 2D 00 00 2E"
                "  0A 1C 21 2018 33 0000000080000001 4C 56 00 6C 76 00 8C 9C AD 00 00 13"
                "    0A 13 0000000080000001 20 01 30 03 40 01 50 01 0B"
                "  0B "
                "0B");
}

TEST_F(MediaLink, HandsOnEveryFieldOfAFrame)
{
    onFrame = [&](const MediaFrameInfo& frame, const char* deviceId, int channel, bool download) {
        EXPECT_EQ(frame.frameType, 7U);
        EXPECT_EQ(frame.frameSerailNum, 0x01020304U);
        EXPECT_EQ(frame.msTimeStamp, 0x18BCFE56800U);
        EXPECT_EQ(frame.frameRate, 0x0119);
        EXPECT_EQ(frame.Codec(), 0x2A);
        EXPECT_EQ(frame.body.size(), 0x33U);
        payloads.Push(Format("%s %d %d ", deviceId, channel, download).append(frame.payload));
        return 0;
    };
    const std::string frame = Hex("CDAB4523 22000020 33000000"
                                  "26000000 07000000 04030201 EEEEEEEEEEEEEEEE 0068E5CF8B010000 1901 EEEEEEEEEEEE"
                                  "2A EEEEEE 04000000 EEEE 'data' EE");
    Open(VideoType::Live);
    port.Send(frame);
    EXPECT_EQ(payloads.Take(), "DEV 3 0 data");

    OnLoop([&] { session->RemoveSubSession(kMission); });
    Open(VideoType::RecordDownload);
    port.Send(frame);
    EXPECT_EQ(payloads.Take(), "DEV 3 1 data");
}

TEST_F(MediaLink, DropsFramesThatPointOutsideTheirBodyAndGoesOn)
{
    const auto spoiled = [](std::size_t offset, const char* hex) {
        return FrameBytes("data").replace(12 + offset, 4, Hex(hex));
    };
    const std::string largest = peers::Pattern(1, 0x17FFFF - 44);
    Open(VideoType::Live);
    port.Send(Hex("CDAB4523 22000020 2B000000") + std::string(43, '\0') + // No whole header.
              spoiled(40, "05000000") + spoiled(40, "FFFFFFFF") + spoiled(0, "25000000") + spoiled(0, "F8FFFFFF") +
              FrameBytes(largest) + FrameBytes(""));
    EXPECT_TRUE(payloads.Take() == largest);
    EXPECT_EQ(payloads.Take(), "");
    EXPECT_EQ(offers, 2);
}

TEST_F(MediaLink, ReportsHowAnOpenStreamEnded)
{
    const std::pair<int, std::function<void()>> ends[] = {
        {601, [&] { port.HangUp(); }},
        {UnderWine() ? 601 : 602, [&] { port.Abort(); }},
        {603, [&] { Skip(20s); }},
        {604, [&] { port.Send(Hex("CDAB4523 22000020 00000000")); }},
    };
    for (const auto& [code, end] : ends) {
        Open(VideoType::Live);
        Skip(15s);
        port.Send(FrameBytes("renews the time-out"));
        ASSERT_TRUE(payloads.Take());
        Skip(15s);
        ASSERT_TRUE(HasStream(kMission));
        end();
        EXPECT_EQ(events.Take(), EndEvent(code, 1));
        EXPECT_FALSE(HasStream(kMission));
        EXPECT_TRUE(WaitFor([&] { return port.OpenLinks() == 0; }));
    }
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(MediaLink, EachKindOfStreamHasItsOwnEndEventAndSlot)
{
    const std::tuple<VideoType, Inbox<std::string>&, std::string> kinds[] = {
        {VideoType::RecordPlay, events, EndEvent(601, 1, "record_playing_percent")},
        {VideoType::RecordDownload, downloadEvents, EndEvent(601, 1, "download_record_file")},
        {VideoType::NvrTalk, events, R"({"type":"nvr_voice_talk_status","device_id":"DEV","channel_id":3,"code":601})"},
    };
    for (const auto& [type, inbox, event] : kinds) {
        Open(type);
        port.HangUp();
        EXPECT_EQ(inbox.Take(), event);
    }

    // The upload's request tells how it ended.
    Open(VideoType::FaceLibUpload);
    port.HangUp();
    EXPECT_TRUE(WaitFor([&] { return !HasStream(kMission); }));
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_EQ(downloadEvents.Size(), 0U);
}

TEST_F(MediaLink, ReportsAConnectThatFailsOrCannotStart)
{
    port.Refuse();
    ASSERT_EQ(Start(VideoType::Live), 0);
    EXPECT_EQ(events.Take(), EndEvent(500, 1));

    UseLan("192.0.2.1"); // Swallows the attempt.
    ASSERT_EQ(Start(VideoType::Live), 0);
    Skip(10s);
    EXPECT_EQ(events.Take(), EndEvent(500, 1));

    isIPV6 = true;
    EXPECT_EQ(Start(VideoType::Live), 600);
    UseRelay();
    EXPECT_EQ(Start(VideoType::Live), 600);
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(MediaLink, ReliableUdpWithoutAPunchedSocketOpensOneAndGivesItBack)
{
    const std::size_t descriptors = CountResources().descriptors;
    OnLoop([&] { EXPECT_EQ(session->AddStream(kMission, VideoType::Live, 3).BuildSubConnection(ConnType::Udt), 0); });
    Skip(25s);
    EXPECT_TRUE(HasStream(kMission));
    Skip(5s);
    EXPECT_EQ(events.Take(), EndEvent(505, 4));
    EXPECT_TRUE(SkipUntil([&] { return CountResources().descriptors == descriptors; }, 60s, 1s));
}

TEST_F(MediaLink, AHandlerMayRemoveTheStreamOrTheSessionAndStillReadItsFrame)
{
    const std::string payload = peers::Pattern(2, 300);
    for (const bool afterHold : {false, true}) {
        for (const bool wholeSession : {false, true}) {
            OpenLocal();
            UseLan("127.0.0.1");
            bool hold = afterHold;
            onFrame = [&](const MediaFrameInfo& frame, const char* deviceId, int, bool) {
                if (std::exchange(hold, false))
                    return DvClient::kMediaBusy;
                wholeSession ? Close() : session->RemoveSubSession(kMission);
                payloads.Push(deviceId + std::string(frame.payload));
                return wholeSession ? DvClient::kMediaBusy : 0;
            };
            Open(VideoType::RecordPlay);
            port.Send(FrameBytes(payload) + FrameBytes("never delivered"));
            EXPECT_EQ(payloads.Take(), "DEV" + payload);
            ASSERT_TRUE(WaitFor([&] { return port.OpenLinks() == 0; }));
            Skip(1s);
            EXPECT_EQ(payloads.Size(), 0U);
        }
    }
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(MediaLink, AHandlerMayRestartTheStreamOrDeleteTheSessionAtItsEnd)
{
    int ends = 0;
    onEvent = [&](const std::string&) { ++ends == 1 ? void(Start(VideoType::Live)) : Close(); };
    Open(VideoType::Live);
    port.Send("not a stream head");
    AwaitOpen();
    port.HangUp();
    EXPECT_EQ(events.Take(), EndEvent(604, 1));
    EXPECT_EQ(events.Take(), EndEvent(601, 1));
    Close();
}

TEST_F(MediaLink, ABusyHandlerHoldsTheLinkWithoutLossOrTimeOutEvenPastItsEnd)
{
    constexpr int kFrames = 200; // More than the sockets hold.
    Open(VideoType::RecordDownload);
    busy = true;
    for (int i = 0; i < kFrames; ++i)
        port.Send(FrameBytes(peers::Pattern(i, 40'000)));
    port.HangUp();
    ASSERT_TRUE(WaitFor([&] { return offers >= 3; }));
    Skip(5min);
    EXPECT_EQ(downloadEvents.Size(), 0U);

    busy = false;
    EXPECT_EQ(downloadEvents.Take(), EndEvent(601, 1, "download_record_file"));
    ASSERT_EQ(payloads.Size(), std::size_t{kFrames});
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(payloads.Take() == peers::Pattern(i, 40'000)) << i;
}

TEST_F(MediaLink, TheTimeOutRunsAgainAfterAHold)
{
    Open(VideoType::Live);
    busy = true;
    port.Send(FrameBytes("held"));
    ASSERT_TRUE(WaitFor([&] { return offers > 0; }));
    busy = false;
    EXPECT_EQ(payloads.Take(), "held");
    Skip(20s);
    EXPECT_THAT(TakeEvents(), ElementsAre(EndEvent(603, 1)));
}

class TalkLink : public MediaFixture {
protected:
    int Put(std::string_view audio) { return mediaBuffer.PutMediaFrame("DEV", kTalkAudio, 3, audio); }
};

TEST_F(TalkLink, SendsQueuedAudioAndNeverTimesOut)
{
    EXPECT_EQ(Put("too early"), -1);
    Open(VideoType::NvrTalk);
    Skip(1h);
    EXPECT_EQ(Put("abc"), 0);
    EXPECT_EQ(Put("de"), 0);
    ExpectBytes("CDAB4523 22000020 03000000 'abc' CDAB4523 22000020 02000000 'de'");
}

TEST_F(TalkLink, AudioLeftAtTheEndIsNotPlayedAtTheNextTalk)
{
    Open(VideoType::NvrTalk);
    OnLoop([&] {
        EXPECT_EQ(Put("stale"), 0);
        session->RemoveSubSession(kMission);
    });
    EXPECT_EQ(Put("between"), -1);
    Open(VideoType::NvrTalk);
    OnLoop([&] { Put("new"); });
    ExpectBytes("CDAB4523 22000020 03000000 'new'");
}

TEST_F(TalkLink, AStalledLinkFillsTheQueueAndLosesNothingThatWasTaken)
{
    constexpr std::size_t kSize = 100'000;
    Open(VideoType::NvrTalk);
    port.HoldReading(true);
    int taken = 0;
    for (int refusals = 0; refusals < 20; Skip(50ms)) {
        const bool queued = Put(peers::Pattern(taken, kSize)) == 0;
        taken += queued;
        refusals = queued ? 0 : refusals + 1;
        ASSERT_LT(taken, 400) << "the link's output grows without bound";
    }
    port.HoldReading(false);
    ASSERT_TRUE(SkipUntil([&] { return port.Unread() == taken * (12 + kSize); }, 10min, 50ms));
    for (int i = 0; i < taken; ++i)
        ASSERT_TRUE(port.Take(12 + kSize).substr(12) == peers::Pattern(i, kSize)) << i;
}

} // namespace

/*
 * Runs the commands that play, stop and describe live streams against a session whose device side
 * the test plays by hand. Ask sends a command and hands over the message that left, Answer or
 * TimeOut settles that message, and TakeEvents gives what the handler was told. A channel holds a
 * stream from the moment play is sent until a stop, a failing entry or a failed connection removes
 * it, and while it holds one a further play for it is refused. Messages are compared as hex, in
 * which channel and stream numbers inside entries are little-endian.
 */
#include "session/SessionFixture.h"

using namespace testing;

namespace {

using LiveVideoTest = SessionFixture;

/// A play answer with this entry count and these entries, given as for Hex.
std::string PlayAnswer(int count, const std::string& entries)
{
    // The count and the byte length are written independently and in one byte each, so a test can
    // announce more entries than it supplies, but the entries must stay short.
    const std::string bytes = Hex(entries);
    return Hex("0A 10") + static_cast<char>(count) + Hex("2D 00 00") + static_cast<char>(bytes.size()) + bytes +
           Hex("0B");
}

/// The event of a channel that has failed and offers nothing.
std::string Failed(int channel, int stream, int code, int devCode = 0, int connType = 0)
{
    return Format(R"({"type":"live_playing_percent","device_id":"DEV","channel_id":%d,"stream_id":%d,"code":%d,)"
                  R"("dev_liveplay_code":%d,"percent":0,"connType":%d,"HD":0,"BD":0,"fluent":0,"high_ppd_ch":0})",
                  channel, stream, code, devCode, connType);
}

// Matches a prefix of the event up to the percentage, leaving connType and the quality flags
// unchecked.
auto Connecting(int channel, int stream)
{
    return HasSubstr(
        Format(R"("channel_id":%d,"stream_id":%d,"code":0,"dev_liveplay_code":0,"percent":30,)", channel, stream));
}

/// "[0,1,...]"
std::string Numbers(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "[" : ",") + std::to_string(i);
    return text + "]";
}

// Channel n is asked for with stream type n, which is why the failures expected below often repeat
// one number as channel and stream.
std::string Channels(int count)
{
    return R"("channels":)" + Numbers(count) + R"(,"stream_type":)" + Numbers(count);
}

} // namespace

TEST_F(LiveVideoTest, StreamInformation)
{
    const SentMessage request = Ask("cmd_get_stream_info", R"("channel_id":0)");
    EXPECT_THAT(request, IsMessage(0x201E, "0A 1C 0B"));
    // The first of these is well formed and is refused because the request for channel 0 is still
    // unanswered.
    ExpectRefused("cmd_get_stream_info", {R"("channel_id":0)", "", R"("channel_id":"1")", R"("channel_id":1.5)",
                                          R"("channel_id":-1)", R"("channel_id":2147483647)"});
    // The quality byte 05 has bits 0 and 2 set, which become HD and fluent; bit 1 would be BD.
    Answer(request, 0x201F, Hex("0A 1C 20 05 0B"));
    EXPECT_THAT(
        TakeEvents(),
        ElementsAre(R"({"type":"stream_info","device_id":"DEV","channel_id":0,"code":0,"HD":1,"BD":0,"fluent":1})"));

    // Each pair replaces # by its code. An empty answer and one without the quality byte still
    // succeed with no qualities, whereas 07 without the field before it gives 411 and its bits are
    // not reported.
    ExpectOutcomes("cmd_get_stream_info", R"("channel_id":3)",
                   R"({"type":"stream_info","device_id":"DEV","channel_id":3,"code":#,"HD":0,"BD":0,"fluent":0})",
                   {{0x201F, "", 0},
                    {0x201F, Hex("0A 10 03 0B"), 0},
                    {kSilence, "", 410},
                    {0x201F, Hex("0A 20 07 0B"), 411},
                    {0x2100, GenericResult(0), 411}});

    // A channel that is playing cannot be asked for its stream information.
    PlayLive(3);
    ExpectRefused("cmd_get_stream_info", {R"("channel_id":3)"});
}

TEST_F(LiveVideoTest, PlayAsksOnlyForChannelsThatAreNotPlaying)
{
    PlayLive(1);
    // Channel 1 is playing and the second 2 is a duplicate, so two entries of 10 bytes remain,
    // 0x14 in all. Channel 258 travels as 0201, and channel 2 keeps the type of its first mention.
    const auto request = Ask("cmd_play_live_video", R"("channels":[1,258,2,2],"stream_type":[0,1,2,0],"smart_play":1)");
    EXPECT_THAT(request,
                IsMessage(0x2020, "0A 10 02 5D 00 00 14 0201 0100 000000000000 0200 0200 000000000000 60 01 0B"));
    ExpectRefused("cmd_play_live_video", {R"("channels":[1,2],"stream_type":[0,0])"});

    // The device may choose another stream: 258 was asked for with type 1 and is given stream 3.
    // Its byte 06 means BD and fluent, the FF bytes are ignored, and the 01 between them is
    // high_ppd_ch.
    Answer(request, 0x2021, PlayAnswer(2, "0201 0300 06 FFFFFF 01 FF  0200 0000 01 000000 02 00"));
    EXPECT_THAT(
        TakeEvents(),
        ElementsAre(R"({"type":"live_playing_percent","device_id":"DEV","channel_id":258,"stream_id":3,"code":0,)"
                    R"("dev_liveplay_code":0,"percent":30,"connType":1,"HD":0,"BD":1,"fluent":1,"high_ppd_ch":1})",
                    EndsWith(R"("HD":1,"BD":0,"fluent":0,"high_ppd_ch":0})")));
    // One connection belongs to channel 1 from before, the other two to the accepted entries.
    EXPECT_TRUE(WaitFor([&] { return connections == 3; }));
}

TEST_F(LiveVideoTest, APlayThatIsMalformedOrNotSentLeavesNoStream)
{
    // One bad entry refuses the whole list, even when channel 0 before it is valid. 65536 no
    // longer fits the 16 bits of an entry, and 103 channels are one too many.
    ExpectRefused("cmd_play_live_video",
                  {R"("stream_type":[0])", R"("channels":[0])", R"("channels":0,"stream_type":[0])",
                   R"("channels":[],"stream_type":[])", R"("channels":[0,"1"],"stream_type":[0,0])",
                   R"("channels":[0,-1],"stream_type":[0,0])", R"("channels":[0,65536],"stream_type":[0,0])",
                   R"("channels":[0,1],"stream_type":[0])", R"("channels":[0,1],"stream_type":[0,65536])",
                   R"("channels":[0],"stream_type":[0],"smart_play":true)", Channels(103)});
    // A play that cannot be sent must take back the streams it filed, or the request below would
    // leave channels 0 and 1 out.
    roadIsUp = false;
    ExpectRefused("cmd_play_live_video", {Channels(2)});
    roadIsUp = true;

    // 0x66 is 102, so every channel is still free. 102 entries of 10 bytes make 1020, or 0x03FC, a
    // length that needs two bytes.
    EXPECT_THAT(Ask("cmd_play_live_video", Channels(102)).payload, StartsWith(Hex("0A 10 66 5D 00 01 03FC")));
}

TEST_F(LiveVideoTest, ARefusedOrUnconnectableChannelLosesItsStream)
{
    // Makes the connection of an accepted channel fail, which here is channel 4 with code 600.
    isIPV6 = true;
    // A negative stream number is the device's error: 30F8 read as a signed little-endian number
    // is -2000 and becomes 701. The number itself is repeated in the event as stream and device
    // code.
    Answer(Ask("cmd_play_live_video", Channels(5)), 0x2021,
           PlayAnswer(5, "0000 30F8 000000000000  0100 2FF8 000000000000  0200 2EF8 000000000000"
                         "0300 FFFF 000000000000  0400 0100 000000000000"));
    EXPECT_THAT(TakeEvents(),
                ElementsAre(Failed(0, -2000, 701, -2000), Failed(1, -2001, 702, -2001), Failed(2, -2002, 703, -2002),
                            Failed(3, -1, 415, -1), Failed(4, 1, 600, 0, 1)));
    for (int channel = 0; channel < 5; ++channel)
        EXPECT_FALSE(HasStream(Session::GetLiveMission(channel))) << channel;
}

TEST_F(LiveVideoTest, WithoutAUsableAnswerTheStreamsWaitToBeStopped)
{
    TimeOut(Ask("cmd_play_live_video", Channels(3)));
    EXPECT_THAT(TakeEvents(), ElementsAre(Failed(0, 0, 416), Failed(1, 1, 416), Failed(2, 2, 416)));
    // The time-out was reported, yet the streams remain, so the same channels are refused until
    // they are stopped.
    ExpectRefused("cmd_play_live_video", {Channels(3)});

    // These answers settle the request without an event and leave the stream in place, so each
    // round begins by stopping channel 0.
    for (const auto& [command, payload] : {std::pair{0x2021, ""}, {0x2021, "0A 0B"}, {0x2100, "0A 1C 2C 0B"}}) {
        Run("cmd_stop_live_video", Channels(1));
        EXPECT_TRUE(Answer(Ask("cmd_play_live_video", Channels(1)), command, Hex(payload)));
        EXPECT_THAT(TakeEvents(), IsEmpty());
        EXPECT_EQ(Pending(), 0u);
        EXPECT_TRUE(HasStream(Session::GetLiveMission(0)));
    }
}

TEST_F(LiveVideoTest, ATimeOutSpeaksOnlyOfTheChannelsThatTheRequestAskedFor)
{
    PlayLive(1);
    // Channel 1 is playing and therefore not part of this request, so its time-out must not touch
    // it.
    TimeOut(Ask("cmd_play_live_video", Channels(3)));
    EXPECT_THAT(TakeEvents(), ElementsAre(Failed(0, 0, 416), Failed(2, 2, 416)));
    EXPECT_TRUE(HasStream(Session::GetLiveMission(1)));

    // A stream that was stopped and asked for again is the later request's.
    const SentMessage stale = Ask("cmd_play_live_video", R"("channels":[4,5],"stream_type":[0,0])");
    Run("cmd_stop_live_video", R"("channels":[4])");
    Ask("cmd_play_live_video", R"("channels":[4],"stream_type":[1])");
    TimeOut(stale);
    EXPECT_THAT(TakeEvents(), ElementsAre(Failed(5, 0, 416)));
}

TEST_F(LiveVideoTest, AnAnswerCutShortFailsTheChannelsThatItDoesNotReach)
{
    // 127 entries are announced, but the second ends after 5 of its 10 bytes. The first still
    // counts, and channel 1 fails with the stream type it was asked for.
    Answer(Ask("cmd_play_live_video", Channels(2)), 0x2021, PlayAnswer(127, "0000 0000 000000000000  0100 0000 00"));
    EXPECT_THAT(TakeEvents(), ElementsAre(Connecting(0, 0), Failed(1, 1, 415)));
    EXPECT_FALSE(HasStream(Session::GetLiveMission(1)));
}

TEST_F(LiveVideoTest, AnEntryActsOnceAndOnlyOnTheStreamThatWasAskedFor)
{
    const SentMessage stale = Ask("cmd_play_live_video", R"("channels":[0,1],"stream_type":[0,0])");
    Run("cmd_stop_live_video", R"("channels":[0,1])");
    const SentMessage fresh = Ask("cmd_play_live_video", R"("channels":[0,1],"stream_type":[2,2])");

    // Both channels now belong to the fresh request, so neither the acceptance nor the FFFF
    // failure in this late answer may act on them.
    Answer(stale, 0x2021, PlayAnswer(2, "0000 0000 000000000000  0100 FFFF 000000000000"));
    // The first entry for channel 0 decides. Its repeats, including the failing one, and the entry
    // for channel 65535, which was not asked for, are skipped.
    Answer(fresh, 0x2021,
           PlayAnswer(5, "0000 0200 000000000000  0000 0100 000000000000  0000 FFFF 000000000000"
                         "FFFF 0000 000000000000  0100 0200 000000000000"));
    EXPECT_THAT(TakeEvents(), ElementsAre(Connecting(0, 2), Connecting(1, 2)));
    EXPECT_TRUE(HasStream(Session::GetLiveMission(0)));
}

TEST_F(LiveVideoTest, TheHandlerMayStopChannelsOrDeleteTheSessionBetweenEntries)
{
    const std::string accepted =
        PlayAnswer(4, "0000 0000 000000000000  0100 0000 000000000000  0200 0000 000000000000");
    // Stopping channel 1 during the event for channel 0 must suppress the entry for channel 1 that
    // follows in the same answer.
    onEvent = [&](const std::string&) { Run("cmd_stop_live_video", R"("channels":[0,1])"); };
    Answer(Ask("cmd_play_live_video", Channels(3)), 0x2021, accepted);
    EXPECT_THAT(TakeEvents(), ElementsAre(Connecting(0, 0), Connecting(2, 0)));

    // Once the session is gone, the rest of the answer gives no event, not even for channel 3,
    // which no entry reaches.
    onEvent = [&](const std::string&) { Close(); };
    Answer(Ask("cmd_play_live_video", Channels(4)), 0x2021, accepted);
    EXPECT_THAT(TakeEvents(), ElementsAre(Connecting(0, 0)));
}

TEST_F(LiveVideoTest, StopTellsTheDeviceOfEveryChannel)
{
    PlayLive(1);
    // Channel 1 stays up because a list with one bad member stops nothing. The limit is 170
    // channels, whose 6-byte entries make 1020 bytes like a full play request.
    ExpectRefused("cmd_stop_live_video", {"", R"("channels":[])", R"("channels":[1,null])", Channels(171)});
    EXPECT_TRUE(HasStream(Session::GetLiveMission(1)));

    // Channel 258 has no stream and is still named to the device. No answer is awaited.
    const SentMessage stop = Ask("cmd_stop_live_video", R"("channels":[1,258])");
    EXPECT_THAT(stop, IsMessage(0x2028, "0A 10 02 2D 00 00 0C 0100 00000000 0201 00000000 0B"));
    EXPECT_EQ(Pending(), 0u);
    EXPECT_FALSE(HasStream(Session::GetLiveMission(1)));
    EXPECT_EQ(Run("cmd_stop_live_video", Channels(170)), 0);

    PlayLive(1);
    // The stream is removed even if the device cannot be told; the caller learns of that from the
    // -1.
    roadIsUp = false;
    EXPECT_EQ(Run("cmd_stop_live_video", R"("channels":[1])"), -1);
    EXPECT_FALSE(HasStream(Session::GetLiveMission(1)));
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

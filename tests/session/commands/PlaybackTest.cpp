/*
 * Steers recorded playback and downloads through a session whose media link ends at a raw port, so
 * that both the commands and the bytes on the link can be checked. A channel has one slot for
 * playback and another for a download, each with its own request numbers, codes and event inbox.
 * An accepted request opens a link, and frames delivered over it cause further requests that ask
 * the device for more. Pause, skip and speed need a stream that is already open, so those tests
 * call Accept first.
 */
#include "session/media/MediaFixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr const char* kPlay = "cmd_play_record_stream";
constexpr const char* kDownload = "cmd_download_record_file";
constexpr const char* kSkip = "cmd_skip_record_stream";
constexpr const char* kPause = "cmd_pause_record_stream";
constexpr const char* kResume = "cmd_regain_record_stream";
constexpr const char* kSpeed = "cmd_change_frame_rate_times";

constexpr std::int64_t kStart = 1'700'000'000'000;
constexpr const char* kStream = R"("channel_id":2,"stream_id":1)";
constexpr const char* kDownloadStream = R"("channel_id":2,"stream_id":1,"down_record_file_flag":1)";
constexpr const char* kDoubleSpeed = R"("channel_id":2,"frame_rate_times":2)";
// Range() as sent, in big-endian numbers: 7080 is the time zone 28800, 0000018BCFE56800 is kStart,
// the second long number is the end 60 seconds later, and 0A is the duration.
constexpr const char* kRangeBytes = "0A 10 02 21 7080 33 0000018BCFE56800 43 0000018BCFE65260 50 0A 70 01 0B";

// The end is fixed, so a start more than 60 seconds after kStart lies behind it.
std::string Range(std::int64_t start = kStart, const char* more = "")
{
    // The inner brackets build a std::string first; kStream is a plain pointer and could not be
    // added to a literal.
    return kStream + (R"(,"time_zone":28800,"start_time":)" + std::to_string(start)) +
           R"(,"end_time":1700000060000,"duration":10)" + more;
}

// The rest begins with the code itself, followed by any further members.
std::string Progress(const std::string& type, const std::string& rest)
{
    return R"({"type":")" + type + R"(","device_id":"DEV","channel_id":2,"stream_id":1,"code":)" + rest + "}";
}

// The default # is the place where ExpectOutcomes puts each expected code.
std::string Status(const std::string& type, const std::string& code = "#")
{
    return R"({"type":")" + type + R"(","device_id":"DEV","channel_id":2,"code":)" + code + "}";
}

class Playback : public MediaFixture {
protected:
    void Accept(const char* command)
    {
        const SentMessage request = Ask(command, Range());
        // An answer's number is one above its request's, 0x203D for a play and 0x2041 for a
        // download.
        ASSERT_TRUE(Answer(request, request.command + 1, Hex("0A 10 02 0B")));
        // Removes the opening frame from the port and so also ensures that the link exists before
        // a test sends frames over it.
        AwaitOpen();
    }

    /// Delivers a frame from that far into the recording, and gives the pacing requests that it caused.
    std::vector<SentMessage> Deliver(std::int64_t offsetMs)
    {
        port.Send(FrameBytes("", kStart + offsetMs));
        EXPECT_TRUE(payloads.Take());
        std::vector<SentMessage> requests;
        // The payload arrives as soon as the handler has taken the frame, which can be before the
        // pacing request is sent. Draining on the loop comes after that step, and checking the
        // size first avoids waiting for a request that was not caused.
        OnLoop([&] {
            while (sent.Size() != 0)
                requests.push_back(sent.Take().value_or(SentMessage{}));
        });
        return requests;
    }
};

TEST_F(Playback, PlaysAndDownloadsOneChannelSideBySide)
{
    const SentMessage play = Ask(kPlay, Range());
    EXPECT_THAT(play, IsMessage(0x203C, kRangeBytes));
    EXPECT_EQ(play.timeout, 30s);
    const SentMessage download = Ask(kDownload, Range());
    EXPECT_THAT(download, IsMessage(0x2040, kRangeBytes));
    // A request that is still unanswered already occupies the playback slot, while the download
    // beside it was accepted.
    ExpectRefused(kPlay, {Range()});

    Answer(play, 0x203D, Hex("0A 0B"));
    EXPECT_THAT(TakeEvents(), ElementsAre(Progress("record_playing_percent", R"(0,"percent":30,"connType":1)")));
    // The opening frame is 0x2C bytes long. Its 20 03 marks a playback and the 20 04 below a
    // download; 30 02 is the channel.
    EXPECT_THAT(ToHex(port.Take(0x2C)), testing::EndsWith("0A 1C 20 03 30 02 50 01 0B 0B 0B"));
    Answer(download, 0x2041, Hex("0A 0B"));
    EXPECT_EQ(downloadEvents.Take(), Progress("download_record_file", R"(0,"percent":30,"connType":1)"));
    EXPECT_THAT(ToHex(port.Take(0x2C)), testing::EndsWith("0A 1C 20 04 30 02 50 01 0B 0B 0B"));
    ExpectRefused(kDownload, {Range()});

    EXPECT_THAT(Ask("cmd_stop_record_stream", kStream), IsMessage(0x2048, "0A 10 02 20 01 0B"));
    // Stopping the playback closes its own link and leaves the download's open.
    EXPECT_TRUE(WaitFor([&] { return port.OpenLinks() == 1; }));
    EXPECT_TRUE(HasStream(Session::GetRecordDownMission(2)));
    EXPECT_THAT(Ask("cmd_stop_download_record_file", kStream), IsMessage(0x2042, "0A 10 02 20 01 0B"));
    EXPECT_TRUE(WaitFor([&] { return port.OpenLinks() == 0; }));
    // A stop that was asked for raises no event in either inbox.
    EXPECT_EQ(events.Size() + downloadEvents.Size(), 0U);
}

TEST_F(Playback, AnAnswerThatOpensNoStreamGivesItsCode)
{
    // Stands for the request's own answer number, which differs between the two commands in the
    // loop.
    constexpr int kAccepted = 1;
    const struct {
        int command;
        std::string payload;
        int playCode;
        int downloadCode;
    } answers[] = {
        {kSilence, "", 431, 428},
        {0x2100, GenericResult(3), 703, 703},
        {0x2100, GenericResult(4), 430, 423},
        {0x2100, GenericResult(7), 701, 701},
        {0x2100, GenericResult(8), 702, 702},
        {0x2100, GenericResult(34), 421, 421},
        {0x2100, GenericResult(0), 430, 427},
        {0x2100, "", 430, 427},
        {kAccepted, "", 430, 427},
        {kAccepted, Hex("0A 16"), 430, 427},
        {0x2039, Hex("0A 0B"), 430, 427},
    };
    // Every row uses both slots again, so a failure that did not free its slot would have the next
    // row's request refused. A generic result of 0 opens nothing either and counts as a failure.
    for (const auto& answer : answers) {
        for (const char* command : {kPlay, kDownload}) {
            const SentMessage request = Ask(command, Range());
            const int number = answer.command == kAccepted ? request.command + 1 : answer.command;
            ASSERT_TRUE(number == kSilence ? TimeOut(request) : Answer(request, number, answer.payload));
        }
        const std::string none = R"(,"percent":0,"connType":0)";
        EXPECT_EQ(events.Take(), Progress("record_playing_percent", std::to_string(answer.playCode) + none));
        EXPECT_EQ(downloadEvents.Take(), Progress("download_record_file", std::to_string(answer.downloadCode) + none));
    }

    // The device accepts here and the connection fails, so the event carries connType 1, unlike
    // the rows above.
    isIPV6 = true;
    ExpectOutcomes(kPlay, Range(), Progress("record_playing_percent", R"(#,"percent":0,"connType":1)"),
                   {{0x203D, Hex("0A 0B"), 600}});
    EXPECT_FALSE(HasStream(Session::GetRecordPlayMission(2)));
}

TEST_F(Playback, StopCancelsAPendingRequestAndAlwaysTellsTheDevice)
{
    const SentMessage play = Ask(kPlay, Range());
    EXPECT_EQ(Ask("cmd_stop_record_stream", kStream).command, 0x2048);
    // The stop has withdrawn the request, so nobody takes the late answer.
    EXPECT_FALSE(Answer(play, 0x203D, Hex("0A 0B")));
    // Nothing is playing any more, and the device is told all the same.
    EXPECT_EQ(Ask("cmd_stop_record_stream", kStream).command, 0x2048);
    EXPECT_THAT(TakeEvents(), IsEmpty());
    roadIsUp = false;
    EXPECT_EQ(Run("cmd_stop_record_stream", kStream), -1);
}

TEST_F(Playback, AsksForMoreAsFramesAreTakenAndFollowsASkip)
{
    const auto more = ElementsAre(IsMessage(0x203E, "0A 10 02 0B"));
    Accept(kPlay);
    // More is asked for once a frame lies 9000 ms past the reference point, so 8999 is just too
    // early.
    EXPECT_THAT(Deliver(8999), IsEmpty());
    // The request due at 9000 cannot be sent and stays due. The failed skip must not move the
    // reference point to 40,000, or the frame at 9040 would not ask either.
    roadIsUp = false;
    EXPECT_THAT(Deliver(9000), IsEmpty());
    EXPECT_EQ(Run(kSkip, Range(kStart + 40'000)), -1);
    roadIsUp = true;
    EXPECT_THAT(Deliver(9040), more);
    // The request at 9040 moved the reference point, so the next frame causes none.
    EXPECT_THAT(Deliver(9080), IsEmpty());

    // File type 2 is sent as 00020000. The start is 65,536 ms in and thus behind the end, and the
    // command is still sent.
    const SentMessage skip = Ask(kSkip, Range(kStart + 0x10000, R"(,"file_type":2)"));
    EXPECT_THAT(
        skip, IsMessage(0x203C, "0A 10 02 21 7080 33 0000018BCFE66800 43 0000018BCFE65260 50 0A 62 00020000 70 01 0B"));
    EXPECT_EQ(skip.nReqNum, 0U);
    // 19,000 is more than 9000 past 9040 but lies before the new start, so a frame left over from
    // the old position asks for nothing. From the skip on, the count runs from 65,536.
    EXPECT_THAT(Deliver(19'000), IsEmpty());
    EXPECT_THAT(Deliver(0x10000 + 9000), more);
    // The skip went on over the link that was already open.
    EXPECT_EQ(port.Accepted(), 1U);
}

TEST_F(Playback, AHeldDownloadAsksForMoreOnlyOnceItsFrameIsTaken)
{
    Accept(kDownload);
    busy = true;
    port.Send(FrameBytes("", kStart + 9000));
    // Two offers show that the refused frame is being offered again, and that the refusals caused
    // no request.
    ASSERT_TRUE(WaitFor([&] { return offers >= 2; }));
    EXPECT_EQ(sent.Size(), 0U);
    busy = false;
    // A download's request for more differs from a playback's by the added 30 01.
    EXPECT_THAT(sent.Take(), testing::Optional(IsMessage(0x203E, "0A 10 02 30 01 0B")));
}

TEST_F(Playback, PauseResumeAndSpeedHaveTheirOwnCodes)
{
    const struct {
        const char* command;
        const char* members;
        int number;
        const char* request;
        const char* event;
        // These are the codes for silence, for a failing or unusable answer, and for generic
        // result 4.
        int timeout, failed, unsupported;
    } steerings[] = {
        {kPause, kStream, 0x2074, "0A 10 02 20 01 0B", "pause_record", 429, 432, 433},
        {kResume, kStream, 0x2075, "0A 10 02 20 01 0B", "resume_record", 434, 435, 436},
        {kSpeed, kDoubleSpeed, 0x2072, "0A 10 02 20 02 0B", "variable_record", 437, 438, 439},
    };
    Accept(kPlay);
    // Drops the event of the opening, which would otherwise be found before the first steering
    // event.
    TakeEvents();
    for (const auto& steering : steerings) {
        const SentMessage request = Ask(steering.command, steering.members);
        EXPECT_THAT(request, IsMessage(steering.number, steering.request));
        Answer(request, 0x2100, GenericResult(0));
        EXPECT_THAT(TakeEvents(), ElementsAre(Status(steering.event, "0")));
        // An empty generic answer succeeds, but one without a result fails, and so does a result
        // of 0 under another answer number.
        ExpectOutcomes(steering.command, steering.members, Status(steering.event),
                       {{0x2100, "", 0},
                        {kSilence, "", steering.timeout},
                        {0x2100, GenericResult(4), steering.unsupported},
                        {0x2100, GenericResult(3), steering.failed},
                        {0x2100, Hex("0A 0B"), steering.failed},
                        {0x203D, GenericResult(0), steering.failed}});
    }
    // With the flag the command addresses the download slot, which is empty here.
    ExpectRefused(kPause, {kDownloadStream});
}

TEST_F(Playback, ADownloadIsSteeredByTheFlagAndAnswersThroughItsOwnSlot)
{
    Accept(kDownload);
    downloadEvents.Take();
    // Without the flag these commands look for a playback, and the open download does not stand in
    // for one.
    ExpectRefused(kPause, {kStream});
    ExpectRefused(kSkip, {Range()});
    ExpectRefused(kSpeed, {kDoubleSpeed});

    const SentMessage pause = Ask(kPause, kDownloadStream);
    // The flag adds 30 01 to the request, and the answers must reach the download inbox alone.
    EXPECT_THAT(pause, IsMessage(0x2074, "0A 10 02 20 01 30 01 0B"));
    Answer(pause, 0x2100, GenericResult(0));
    Answer(Ask(kResume, kDownloadStream), 0x2100, GenericResult(0));
    EXPECT_THAT(downloadEvents.Items(), ElementsAre(Status("pause_record", "0"), Status("resume_record", "0")));
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(Playback, RefusesMalformedCommands)
{
    // Overwrites the first letter of the name, so that the member is missing under its proper name
    // while the text remains well formed. A name that Range() lacks would make replace throw.
    const auto without = [](const std::string& name) { return Range().replace(Range().find(name), 1, "x"); };
    const std::vector<std::string> ranges{without("channel_id"),
                                          without("stream_id"),
                                          without("time_zone"),
                                          without("start_time"),
                                          without("end_time"),
                                          without("duration"),
                                          Range(-1),
                                          Range(kStart, R"(,"file_type":-1)")};
    ExpectRefused(kDownload, ranges);
    // Without an open playback a skip would be refused for that reason, and the malformed ranges
    // would prove nothing.
    Accept(kPlay);
    ExpectRefused(kSkip, ranges);
    for (const char* command : {kPause, kSpeed, "cmd_stop_record_stream"})
        ExpectRefused(command, {R"("channel_id":2)", R"("channel_id":"2","stream_id":1,"frame_rate_times":2)"});
    // Refused even though the range is complete and a playback is open.
    ExpectRefused("cmd_continue_record_stream", {Range()});
}

} // namespace

// Whole streams through the core's interface against a simulated recorder, over each of the three transports.
#include "fixtures/CoreFixture.h"
#include "peers/DeviceNat.h"
#include "platform/Log.h"
#include "session/nat/ConnType.h"
#include "signalling/Json.h"

#include <gmock/gmock.h>

namespace {

constexpr const char* kAudioFormat = R"("samplerate":8000,"audioencodetype":1,"audiochannelnum":1,"audiobitwidth":16)";

// Runs each test once per transport against a simulated recorder. SetUp offers the library the
// means for the wanted route, and Open then checks that this route was really used. The frame
// handler can refuse the frames of channel 0 while other channels flow; its flag and counter are
// atomic because the test and the handler both use them.
class MediaRoute : public CoreFixture, public testing::WithParamInterface<ConnType> {
protected:
    void SetUp() override
    {
        peers::DeviceOptions options = peers::Recorder();
        // Live frames leave the recorder when the test calls SendFrames, so their number and order
        // are known.
        options.livePace = peers::LivePace::Manual;
        options.recordings = peers::Recordings(25, 25);
        recorder = &cloud.AddDevice(options);

        // The punched route needs a mapping server and a device behind a NAT, the local one a
        // discovered device. The relay is what remains when neither is set up.
        if (GetParam() == ConnType::Udt) {
            cloud.Add<peers::MappingServer>();
            cloud.Add<peers::DeviceNat>(*recorder);
        } else if (GetParam() == ConnType::LocalTcp) {
            Discover(*recorder);
        }
        BuildSession(*recorder);
        // Punching takes time and ends with a p2p_status event. A stream opened earlier could go
        // over another route and fail the check in Open.
        const auto routeIsReady = [&] { return GetParam() != ConnType::Udt || handler.Count("p2p_status") > 0; };
        ASSERT_TRUE(SkipUntil(routeIsReady, 20s, 20ms));

        handler.OnFrame([this](const CoreFrame& frame) {
            const bool refused = busy && frame.channel == 0;
            refusals += refused;
            return refused ? DvClient::kMediaBusy : 0;
        });
    }

    /// Sends the command, whose event must say that the stream has started on this route, and waits until it is open.
    void Open(const char* command, const std::string& members, const char* eventType)
    {
        ASSERT_EQ(Send(*recorder, command, members), 0);
        const CoreEvent event = handler.Take(eventType);
        ASSERT_EQ(event.Code(), 0) << event.text;
        // Without this check a silent change to another transport would still pass the tests.
        ASSERT_EQ(event.Int("connType"), static_cast<int>(GetParam()));
        // The event says that connecting has started; the recorder confirms that the stream has
        // arrived there.
        ASSERT_TRUE(recorder->opened.Take());
    }

    void PlayLive(int channel)
    {
        Open("cmd_play_live_video", Format(R"("channels":[%d],"stream_type":[1])", channel), "live_playing_percent");
    }

    static std::string Range(int channel, std::int64_t fromMs, std::int64_t toMs)
    {
        return Format(R"("channel_id":%d,"stream_id":0,"time_zone":0,"duration":10,"file_type":1,)", channel) +
               R"("start_time":)" + std::to_string(fromMs) + R"(,"end_time":)" + std::to_string(toMs);
    }

    /// The channel's next frames must be these.
    void ExpectFrames(int channel, const std::vector<peers::Frame>& expected, bool isDownload = false)
    {
        ASSERT_FALSE(expected.empty());
        for (const peers::Frame& sent : expected) {
            // Takes by channel, so frames of other channels stay in the inbox for a later call.
            const auto frame = handler.frames.TakeIf([&](const CoreFrame& any) { return any.channel == channel; });
            ASSERT_TRUE(frame) << "frame " << sent.serial;
            // The serial catches a lost, repeated or reordered frame at the place where it
            // happens.
            ASSERT_EQ(std::tie(frame->deviceId, frame->isDownload, frame->frameType, frame->serial),
                      std::tie(recorder->Id(), isDownload, sent.type, sent.serial));
            ASSERT_EQ(frame->msTimeStamp, static_cast<std::uint64_t>(sent.timeMs));
            ASSERT_TRUE(frame->payload == sent.payload) << "frame " << sent.serial;
        }
    }

    void ExpectAllStreamsClosed()
    {
        EXPECT_TRUE(WaitFor([&] { return recorder->OpenStreams().empty(); }));
    }

    const peers::Footage& Footage() const { return recorder->Options().footage; }

    peers::Device* recorder = nullptr;
    /// While set, the handler takes no frame of channel 0.
    std::atomic<bool> busy{false};
    std::atomic<int> refusals{0};
};

TEST_P(MediaRoute, LiveVideoComesAndTalkGoesOnOneLink)
{
    PlayLive(2);
    ASSERT_EQ(Send(*recorder, "cmd_start_voice_talk", std::string(R"("channel_id":2,)") + kAudioFormat), 0);
    ASSERT_EQ(handler.Take("voice_talk_status").Code(), 0);

    std::vector<peers::Frame> pictures;
    // Pictures and talk alternate, so both directions are in use on the link at once.
    for (std::uint32_t n = 0; n < 15; ++n) {
        pictures.push_back(Footage().Video(2, n));
        recorder->SendFrames(2);
        // 320 bytes are 20 ms of the format above: 8000 samples a second of 2 bytes each. The
        // pattern changes with n, so mixed-up frames are noticed.
        const std::string audio = peers::Pattern(n, 320);
        ASSERT_EQ(Sdk().PutMediaFrame(recorder->Id().c_str(), 2, audio.data(), static_cast<int>(audio.size())), 0);
    }
    ExpectFrames(2, pictures);
    // A missing frame becomes an empty one and fails the comparison.
    for (std::uint32_t n = 0; n < 15; ++n)
        ASSERT_TRUE(recorder->talk.Take().value_or(peers::TalkFrame{}).bytes == peers::Pattern(n, 320)) << n;

    // Talk is not stopped by a command of its own, and still no stream may remain open.
    ASSERT_EQ(Send(*recorder, "cmd_stop_live_video", R"("channels":[2])"), 0);
    ExpectAllStreamsClosed();
}

TEST_P(MediaRoute, RecordsAreFoundOverSeveralPagesAndOneIsPlayedFromItsMiddle)
{
    const std::vector<peers::Recording>& recordings = recorder->Options().recordings;
    // The range spans from the first recording to the last, so all 25 must be found, in order.
    ASSERT_EQ(Send(*recorder, "cmd_start_record_search", Range(1, recordings[0].startMs, recordings[24].endMs)), 0);
    rapidjson::Document found;
    ASSERT_TRUE(ParseJson(handler.Take("record_search").text, found));
    ASSERT_TRUE(found["data"].IsArray());
    ASSERT_EQ(found["data"].Size(), 25U);
    for (rapidjson::SizeType i = 0; i < 25; ++i)
        EXPECT_EQ(JsonInt64(found["data"][i], "ST"), recordings[i].startMs);

    const peers::Recording& played = recordings[12];
    // Starts 12 seconds into the recording, and the expected frames begin at the same point.
    Open("cmd_play_record_stream", Range(1, played.startMs + 12'000, played.endMs), "record_playing_percent");
    ExpectFrames(1, Footage().Recorded(1, played, played.startMs + 12'000, played.endMs));
    EXPECT_FALSE(handler.Take("file_end").isDownload);
    // Requests for more follow the recording time of the frames taken, so changing the length of
    // the played part can change this count.
    EXPECT_EQ(recorder->Count(peers::kContinueRecord), 1U);
}

TEST_P(MediaRoute, AHeldDownloadStopsNoOtherStreamAndLosesNothing)
{
    // Set before the downloads open, so that not even the first frame of channel 0 is taken.
    busy = true;
    const peers::Recording& recording = recorder->Options().recordings[0];
    for (const int channel : {0, 3})
        Open("cmd_download_record_file", Range(channel, recording.startMs, recording.endMs), "download_record_file");

    // Expects every frame, then the end of the file, then stops. A stop needs the channel and
    // stream from the range and not its times, hence the zeros.
    const auto finish = [&](int channel) {
        ExpectFrames(channel, Footage().Recorded(channel, recording), /*isDownload*/ true);
        const CoreEvent end = handler.Take("file_end");
        EXPECT_TRUE(end.isDownload);
        EXPECT_EQ(end.Int("channel_id"), channel);
        EXPECT_EQ(Send(*recorder, "cmd_stop_download_record_file", Range(channel, 0, 0)), 0);
    };
    // Channel 3 runs to its end while channel 0 is held back.
    finish(3);
    // Longer than the read time-out, in steps that let the transport's keep-alives through.
    EXPECT_FALSE(SkipUntil([&] { return handler.Count("download_record_file") > 0; }, 25s, 500ms));
    busy = false;
    // The comparison begins at the first frame, so anything dropped during the long hold would
    // show.
    finish(0);
    ExpectAllStreamsClosed();
}

TEST_P(MediaRoute, FramesSentBeforeAHangUpAreDeliveredBeforeItIsReported)
{
    busy = true;
    PlayLive(0);
    // One packet, so that all three frames have left the device when the first is offered.
    const std::string frame = peers::Frame().Bytes();
    recorder->SendOnMedia(0, frame + frame + frame);
    // The first refusal proves that the packet has reached the library before the device hangs up.
    ASSERT_TRUE(WaitFor([&] { return refusals > 0; }));
    recorder->HangUpMedia(0);
    ExpectAllStreamsClosed();
    // Three more refusals after the hang-up show that the held frame is still being offered and
    // that the closed link did not discard it.
    ASSERT_TRUE(WaitFor([&, before = refusals.load()] { return refusals >= before + 3; }));

    busy = false;
    // The reliable transport knows no orderly end.
    EXPECT_EQ(handler.Take("live_playing_percent").Code(), GetParam() == ConnType::Udt ? 602 : 601);
    // The size is read without waiting, right after the closing event was taken, so all three
    // frames must have come before it.
    EXPECT_EQ(handler.frames.Size(), 3U);
}

TEST_P(MediaRoute, AFaceLibraryOfSeveralMegabytesArrivesWhole)
{
    // 5 << 20 is 5,242,880 bytes.
    std::string pictures = peers::Pattern(7, 5 << 20);
    // Maps each byte to a letter from a to p, which can stand in a JSON string without escaping.
    for (char& byte : pictures)
        byte = static_cast<char>('a' + (byte & 15));
    const std::string members = R"("faces":")" + pictures + '"';
    ASSERT_EQ(Send(*recorder, "cmd_upload_face_lib", members), 0);
    EXPECT_EQ(handler.Take("upload_face_lib", 60s).Code(), 0);
    // The recorder must hold the complete command text. Compared this way, a mismatch does not
    // print several megabytes.
    EXPECT_TRUE(recorder->faceLibraries.Take() == recorder->Command("cmd_upload_face_lib", members));
    ExpectAllStreamsClosed();
}

// Forms the last part of each test's name, for which GoogleTest allows letters, digits and
// underscores.
std::string RouteName(const testing::TestParamInfo<ConnType>& route)
{
    return route.param == ConnType::LocalTcp ? "Lan" : route.param == ConnType::Relay ? "Relay" : "Udp";
}

INSTANTIATE_TEST_SUITE_P(, MediaRoute, testing::Values(ConnType::LocalTcp, ConnType::Relay, ConnType::Udt), RouteName);

using PunchedRoute = MediaRoute;

// The alias names the same class but gives these tests a suite of their own, which is run for the
// punched route alone.
TEST_P(PunchedRoute, IsGivenUpAtItsSecondFailureButNotForAClosedStream)
{
    // A link that the device closes gives 602 and does not count against the route: after two of
    // them, PlayLive still finds the punched route in use.
    for (int round = 0; round < 2; ++round) {
        PlayLive(0);
        recorder->HangUpMedia(0);
        ASSERT_EQ(handler.Take("live_playing_percent").Code(), 602);
    }
    for (int round = 0; round < 2; ++round) {
        PlayLive(0);
        // Bytes that are no stream head do count. The first such failure leaves the route in use,
        // as the second round's PlayLive checks, and the second one ends it.
        recorder->SendOnMedia(0, "not a stream head");
        ASSERT_EQ(handler.Take("live_playing_percent").Code(), 604);
    }
    // Sent directly because PlayLive would insist on the punched route, while this stream must
    // report connType 6.
    ASSERT_EQ(Send(*recorder, "cmd_play_live_video", R"("channels":[0],"stream_type":[1])"), 0);
    EXPECT_EQ(handler.Take("live_playing_percent").Int("connType"), 6);
}

INSTANTIATE_TEST_SUITE_P(, PunchedRoute, testing::Values(ConnType::Udt), RouteName);

} // namespace

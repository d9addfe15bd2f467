/*
 * Drives searches, playbacks and downloads of recordings through the host's calls, against
 * simulated devices, and checks both what the host receives and what the device was asked. Frames,
 * statuses and search results land in inboxes as the callbacks run, and the tests take them from
 * there in order. A test scripts a device by ignoring, refusing or holding back its messages, and
 * On with nullptr brings back the normal answer. Time is moved by SkipTime, while WaitFor gives
 * the library's threads real time to act. Counts of messages are compared after Settle, so that
 * what was on its way has arrived.
 */
#include "fixtures/HostFixture.h"
#include "platform/Clock.h"
#include "sdk/HostRecords.h"
#include "sdk/tasks/FrameQueue.h"
#include "signalling/DebugLog.h"
#include "support/FailingAllocation.h"
#include "support/Hex.h"

#include <mutex>

using namespace netaccess_p2pquorvasdk;
using namespace testing;

namespace {

constexpr auto kEpoch = static_cast<std::uint32_t>(peers::kEpochMs / 1000);

using SearchResult = std::optional<std::vector<P2PRecordItem>>;

// The recordings follow one another without a gap from kEpoch on: with 25 of 30 s, the last runs
// from second 720 to 750. Many expected times in the tests are worked out from this. A test that
// adds several devices must give each its own id.
peers::DeviceOptions RecorderWith(std::size_t count, std::int64_t secondsEach, std::string id = "NVR00000000001")
{
    peers::DeviceOptions options = peers::Recorder(std::move(id));
    options.recordings = peers::Recordings(count, secondsEach);
    options.footage.videoBytes = 300;
    return options;
}

std::uint64_t PlaybackTime(const HostFrame& frame)
{
    // In a playback frame nTimeMs is only the part below the second, so the frame 1960 ms after
    // the epoch has kEpoch + 1 and 960. The seconds are widened first because their product with
    // 1000 does not fit 32 bits.
    return std::uint64_t{frame.record.nTimeSec} * 1000 + frame.record.nTimeMs;
}

// Wraps the host's calls so that a test gives its times in seconds from kEpoch, and holds the
// inboxes for search results, which must outlive every search that was given their address.
class Recordings : public HostFixture {
protected:
    static int Search(Window& window, int channel, Inbox<SearchResult>& results)
    {
        // The device named here does not exist, yet the searches are answered, so the device is
        // taken from window.play. The channel, however, is that of the search and may differ from
        // the window's.
        __tagNewP2pSearchRecordParam search{"not the device", channel, kEpoch, kEpoch + 100000, 0, {}};
        // A lambda without captures converts to the plain function pointer that the call takes, so
        // the inbox travels as the user pointer. A null list is a failed search and becomes
        // nullopt, whereas a list without items would be an empty vector. The items are copied
        // before the callback returns.
        const auto collect = [](__tagNewP2pRecordParam* list, void* user) {
            static_cast<Inbox<SearchResult>*>(user)->Push(
                list ? SearchResult(std::in_place, list->pItems, list->pItems + list->nCount) : std::nullopt);
            return 0;
        };
        return window.P2PSearchRecord(&window.play, &search, collect, &results);
    }

    static int Play(Window& window, std::uint32_t from, std::uint32_t to)
    {
        auto range = RecordedRange(from, to);
        return window.PlaybackRecord(&window.play, &range);
    }

    static int Download(Window& window, std::uint32_t from, std::uint32_t to)
    {
        auto range = RecordedRange(from, to);
        return window.DownloadRecord(&window.play, &range);
    }

    /// Plays all the device's recordings as a list.
    static int PlayList(Window& window, const peers::Device& device, std::uint32_t from)
    {
        std::vector<P2PKvRecord> records;
        // The device keeps its times in milliseconds and the host's list holds seconds, hence the
        // division of both ends.
        for (const peers::Recording& recording : device.Options().recordings) {
            records.push_back({{},
                               recording.fileType,
                               static_cast<std::uint32_t>(recording.startMs / 1000),
                               static_cast<std::uint32_t>(recording.endMs / 1000),
                               {}});
        }
        // The list, its items and the range are locals that end with this call, while the playback
        // goes on through later records. Nothing the library still uses after returning may point
        // into them.
        __tagKvRecordParam list{{}, static_cast<std::int32_t>(records.size()), records.data(), {}};
        auto range = RecordedRange(from, 100000);
        return window.PlaybackRecord(&window.play, &range, &list);
    }

    /// Takes the frames of a download and the mark behind them.
    static void ExpectDownload(Window& window, const peers::Device& device, std::uint32_t seconds)
    {
        const peers::DeviceOptions& options = device.Options();
        // The device's footage is generated again as the expected value, so a lost, repeated or
        // reordered frame shows up at the first place where the two differ. Only the first
        // recording is compared. A failed ASSERT leaves this helper but not the test that called
        // it.
        for (const peers::Frame& recorded : options.footage.Recorded(window.play.nChannel, options.recordings[0])) {
            const HostFrame frame = window.NextFrame();
            ASSERT_EQ(frame.record.nTimeMs, static_cast<std::uint64_t>(recorded.timeMs));
            ASSERT_EQ(frame.bytes, recorded.payload);
        }
        // The end mark is a frame without data whose time is the end of the requested range.
        // Taking it directly after the last recorded frame proves that nothing came between them.
        const __tagNewP2PDataParam mark = window.NextFrame().record;
        EXPECT_THAT((std::vector<std::uint32_t>{mark.nFlags, mark.nTimeSec, mark.nPayloadType, mark.nAudioCodec,
                                                mark.nDataLen}),
                    ElementsAre(0x80000000, kEpoch + seconds, 96, 2, 0));
    }

    Inbox<SearchResult> results;
    // A second inbox keeps two searches apart, so an answer that reaches the wrong one is noticed.
    Inbox<SearchResult> otherResults;
};

TEST_F(Recordings, ASearchGathersItsPagesAndIsMatchedByTheChannelAsked)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(25, 30));
    // Ignored searches stay with the device until the test takes them, which lets it answer the
    // second before the first.
    recorder.Ignore(peers::kSearchRecords);
    Window& window = NewWindow(recorder, 0);
    ASSERT_EQ(Search(window, 1, otherResults), 0);
    ASSERT_EQ(Search(window, 2, results), 0);
    const peers::DeviceMessage first = recorder.Take(peers::kSearchRecords).value();
    // Only the search of channel 2 is served while that of channel 1 is still open. Matching
    // answers by order of sending, or by the window's channel 0, would hand the result to the
    // wrong inbox.
    recorder.Serve(recorder.Take(peers::kSearchRecords).value());

    const std::vector<P2PRecordItem> found = results.Take().value().value();
    ASSERT_EQ(found.size(), 25u);
    // Record 24 starts at 24 * 30 = 720 s. Its presence shows that all pages were joined before
    // the callback ran.
    EXPECT_THAT(found[24], FieldsAre(_, 1, kEpoch + 720, kEpoch + 750, 30u, _));

    // The refusal of the search still open ends it with null, and it is not confused with the
    // search already answered.
    recorder.Answer(first, peers::kGenericAnswer, peers::GenericAnswer(1));
    EXPECT_FALSE(otherResults.Take().value());
}

TEST_F(Recordings, ASearchThatTheCoreDropsEndsWithNullAndLeavesTheNextItsAnswer)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(3, 30));
    Window& window = NewWindow(recorder);
    recorder.Refuse(peers::kPlayRecord, 34);
    ASSERT_EQ(Play(window, 0, 30), 0);
    Settle(recorder);
    // A search can lose its answer in two ways: the gateway reports this device's session as
    // reset, or the whole connection to the gateway ends. In both cases the callback must come
    // with null, although the device itself never replied.
    const std::function<void()> losses[] = {
        [&] { cloud.gateway.ReportReset(recorder.LoginId()); },
        [&] { cloud.gateway.HangUp(); },
    };
    recorder.Ignore(peers::kSearchRecords);
    for (const auto& lose : losses) {
        ASSERT_EQ(Search(window, 0, otherResults), 0);
        ASSERT_TRUE(recorder.Take(peers::kSearchRecords));
        lose();
        EXPECT_FALSE(otherResults.Take().value());
    }

    recorder.On(peers::kSearchRecords, nullptr);
    SkipTime(6s);
    ASSERT_EQ(Search(window, 0, results), 0);
    EXPECT_EQ(results.Take().value().value().size(), 3u);
    // Each lost search has called back once and that result was taken above. A second call, or the
    // new search's answer in the old inbox, would be left here.
    EXPECT_EQ(otherResults.Size(), 0u);
}

TEST_F(Recordings, AStopOfARefusedPlaybackLeavesAnotherWindowsSearchOfTheChannelAlone)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(3, 30));
    Window& refused = NewWindow(recorder);
    Window& searcher = NewWindow(recorder);
    recorder.Refuse(peers::kPlayRecord, 34);
    ASSERT_EQ(Play(refused, 0, 30), 0);
    // The loss is awaited before the search begins, so that the refused playback no longer holds
    // the channel and the search can have it.
    ASSERT_EQ(refused.NextStatus(), kStatusStreamLost);
    recorder.Ignore(peers::kSearchRecords);
    ASSERT_EQ(Search(searcher, 0, results), 0);
    const peers::DeviceMessage search = recorder.Take(peers::kSearchRecords).value();
    // The count is taken before the stop and compared two seconds after it, so a stop message that
    // is sent late is caught as well.
    const std::size_t stops = recorder.Count(peers::kStopRecord);

    EXPECT_EQ(refused.PlaybackStop(), 0);
    recorder.Serve(search);
    EXPECT_THAT(results.Take().value(), Optional(SizeIs(3)));
    SkipTime(2s);
    Settle(recorder);
    EXPECT_EQ(recorder.Count(peers::kStopRecord), stops) << "the device never had that stream";
}

TEST_F(Recordings, ARefusedStartIsTriedOnFifteenSecondBeatsWhateverOtherDevicesSayAndHoweverLateItWakes)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(1, 60));
    peers::Device& camera = cloud.AddDevice(peers::Camera());
    Window& window = NewWindow(recorder);
    Window& watcher = NewWindow(camera);
    ASSERT_EQ(watcher.RestartDevice(&watcher.play), 0) << "so that the camera's events reach the host";
    // While the search is unanswered, the core refuses a playback of its channel.
    recorder.Ignore(peers::kSearchRecords);
    ASSERT_EQ(Search(window, 0, results), 0);
    ASSERT_TRUE(recorder.Take(peers::kSearchRecords));

    SetDebugLogSwitch(1);
    // Tries that the core refuses never become messages, so the device cannot count them. They are
    // counted from the debug log, which has to be switched on and captured before the call starts.
    internal::CaptureStdout();
    // The call blocks until its last try has failed, so it runs in the background while this
    // thread moves the clock.
    auto play = Timed([&] { return Play(window, 0, 30); });
    // Steps that do not divide the second wake each wait up to 0.3 s late, as a busy machine might; that must not
    // push the later tries back and cost the last of them.
    for (int step = 0; step < 100 && !IsDone(play); ++step) {
        // An event from another device in every step must neither bring the next try forward nor
        // start its wait again.
        camera.Push(254, R"({"type":"alarm"})");
        Settle(camera);
        SkipTime(300ms);
    }
    const std::string log = internal::GetCapturedStdout();
    SetDebugLogSwitch(0);

    const TimedCall ended = play.get();
    EXPECT_EQ(ended.result, -1);
    EXPECT_EQ(TimesTakenUp(log, "cmd_play_record_stream"), 15u);
    // Fifteen tries on one-second beats have 14 waits between them, so the call ends at least 14 s
    // and less than 15 s after it began. Waits counted from each late wake-up would add up to
    // more.
    EXPECT_THAT(ended.tookMs, AllOf(Ge(14000), Lt(15000)));

    // A stop ends the wait between two tries at once.
    auto again = InBackground([&] { return Play(window, 0, 30); });
    // The stop is repeated until the call ends, because a stop that comes before the background
    // thread has started its playback finds nothing to end.
    EXPECT_TRUE(WaitFor([&] {
        window.PlaybackStop();
        return IsDone(again);
    }));
    EXPECT_EQ(again.get(), -1);
}

TEST_F(Recordings, ASeekOrSpeedIsTriedTenTimesAndTheNextRecordFiveTimesASecondApart)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(2, 2));
    Window& window = NewWindow(recorder);
    Window& searcher = NewWindow(recorder);
    // Each step leaves the tries a moment of real time.
    const auto skipUntil = [](const std::function<bool()>& done) {
        // Real time comes first in each step, so a call that is already finished costs no skipped
        // time. The loop gives up after 100 steps, which is 30 s on the library's clock.
        for (int step = 0; step < 100 && !WaitFor(done, 20ms); ++step)
            SkipTime(300ms);
    };

    // A refused stream leaves the core nothing to seek in or to speed up, so it refuses both.
    recorder.Refuse(peers::kPlayRecord, 34);
    ASSERT_EQ(PlayList(window, recorder, 0), 0);
    ASSERT_EQ(window.NextStatus(), kStatusStreamLost);
    // The normal answer is back for the playback further down, but the one just refused stays
    // without a stream, which the next calls rely on.
    recorder.On(peers::kPlayRecord, nullptr);
    SetDebugLogSwitch(1);
    for (const auto& [cmd, call] : std::initializer_list<std::pair<const char*, std::function<int()>>>{
             {"cmd_skip_record_stream", [&] { return window.PlaybackSeek(kEpoch + 1); }},
             {"cmd_change_frame_rate_times", [&] { return window.PlaybackSpeed(1); }}}) {
        SCOPED_TRACE(cmd);
        internal::CaptureStdout();
        auto timed = Timed(call);
        skipUntil([&] { return IsDone(timed); });
        const std::string log = internal::GetCapturedStdout();
        const TimedCall ended = timed.get();
        EXPECT_EQ(TimesTakenUp(log, cmd), 10u);
        // Ten tries a second apart span nine waits, hence at least 9 s and less than 10 s.
        EXPECT_THAT(ended.tookMs, AllOf(Ge(9000), Lt(10000)));
    }
    window.PlaybackStop();

    // The first record's link ends after its last frame, and a search takes the channel before the file end, so the
    // core refuses the next record. Nor is the search dropped by a stop.
    recorder.StallMedia();
    ASSERT_EQ(PlayList(window, recorder, 0), 0);
    ASSERT_TRUE(recorder.opened.Take());
    Settle(recorder);
    const peers::DeviceOptions& options = recorder.Options();
    // With the media stalled, the test sends only the record's last frame by hand and then ends
    // the link. The host thus has the end of the record before the device announces it.
    recorder.SendOnMedia(0, options.footage.Recorded(0, options.recordings[0]).back().Bytes());
    window.NextFrame();
    recorder.HangUpMedia(0);
    Settle(recorder);
    recorder.Ignore(peers::kSearchRecords);
    // This search must come after the link has ended and before the file end is pushed. Otherwise
    // the channel would be held by the playback, or already be taken by the next record.
    ASSERT_EQ(Search(searcher, 0, results), 0);
    const peers::DeviceMessage search = recorder.Take(peers::kSearchRecords).value();
    const std::size_t stops = recorder.Count(peers::kStopRecord);

    internal::CaptureStdout();
    recorder.Push(peers::kFileEnd, peers::FileEnd(0, false));
    ASSERT_TRUE(window.TakeStatus(kStatusFileEnd));
    // Past the last try, and before the search's own time-out.
    for (int step = 0; step < 20; ++step) {
        (void)WaitFor([] { return false; }, 20ms);
        SkipTime(300ms);
    }
    Settle(recorder);
    const std::string log = internal::GetCapturedStdout();
    SetDebugLogSwitch(0);
    EXPECT_EQ(TimesTakenUp(log, "cmd_play_record_stream"), 5u);
    EXPECT_EQ(recorder.Count(peers::kStopRecord), stops);
    // The search held since before the tries still gets its two records, so neither the tries nor
    // their end has disturbed it.
    recorder.Serve(search);
    EXPECT_THAT(results.Take().value(), Optional(SizeIs(2)));
}

TEST_F(Recordings, AStopDuringASessionResetLeavesTheChannelToTheWindowThatTakesItNext)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(1, 60));
    const peers::Device& bystander = cloud.AddDevice(peers::Camera());
    for (const bool nextPlays : {true, false}) {
        SCOPED_TRACE(nextPlays ? "the next window plays" : "the next window searches");
        Window& first = NewWindow(recorder);
        ASSERT_EQ(Play(first, 0, 30), 0);
        first.NextFrame();
        cloud.gateway.ReportReset(recorder.LoginId());
        // The recorder's session has just been reset, so the test settles on another device, whose
        // session is untouched.
        Settle(bystander);
        const std::size_t stops = recorder.Count(peers::kStopRecord);

        // The stream has gone with the session, so there is nothing left to stop, now or a second later.
        auto stop = InBackground([&] { return first.PlaybackStop(); });
        (void)WaitFor([&] { return IsDone(stop); }, 50ms);
        Window& next = NewWindow(recorder);
        std::optional<peers::DeviceMessage> search;
        if (nextPlays) {
            ASSERT_EQ(Play(next, 0, 30), 0);
            next.NextFrame();
        } else {
            recorder.Ignore(peers::kSearchRecords);
            ASSERT_EQ(Search(next, 0, results), 0);
            // The assignment is intended: it keeps the search for serving it later, and the
            // assertion tests whether there was one.
            ASSERT_TRUE(search = recorder.Take(peers::kSearchRecords));
        }
        // A stop that was still waiting goes on now, when the channel already belongs to the next
        // window. The checks below would show it ending that window's stream or search.
        SkipTime(1s);
        EXPECT_EQ(stop.get(), 0);
        Settle(recorder);

        EXPECT_EQ(recorder.Count(peers::kStopRecord), stops);
        if (nextPlays) {
            EXPECT_EQ(recorder.OpenStreams().size(), 1u);
            EXPECT_EQ(next.statuses.Size(), 2u) << "connected and playing, and nothing since";
            next.PlaybackStop();
        } else {
            recorder.Serve(*search);
            EXPECT_THAT(results.Take().value(), Optional(SizeIs(1)));
            recorder.On(peers::kSearchRecords, nullptr);
        }
    }
}

TEST_F(Recordings, APlaybackOrDownloadThatTheDeviceRefusesIsReportedOnceForEachRequest)
{
    struct Case {
        const char* name;
        std::function<void(peers::Device&)> refuse;
        // A refusal is reported when it arrives, whereas silence is noticed only when the request
        // is repeated. After three requests the unanswered case therefore has two reports and the
        // others three.
        std::size_t reportedLater; ///< Requests that are reported only when the next goes out.
    };
    const Case cases[] = {
        {"too many playbacks", [](peers::Device& device) { device.Refuse(peers::kPlayRecord, 34); }, 0},
        {"no permission", [](peers::Device& device) { device.Refuse(peers::kPlayRecord, 3); }, 0},
        {"no answer", [](peers::Device& device) { device.Ignore(peers::kPlayRecord); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index of the case completes the serial number, so each case gets a new device and
        // none of the counts carry over.
        peers::Device& recorder = cloud.AddDevice(RecorderWith(1, 60, "NVR0000000000" + std::to_string(&c - cases)));
        c.refuse(recorder);
        Window& playback = NewWindow(recorder, 0);
        // Playback and download use different channels, as one channel takes only one of them at a
        // time.
        Window& download = NewWindow(recorder, 1);
        ASSERT_EQ(Play(playback, 0, 30), 0);
        ASSERT_EQ(Download(download, 0, 30), 0);

        // Each is asked for again 30 s after its request.
        for (std::size_t requests = 1; requests <= 3; ++requests) {
            // Both windows repeat their request, so the device has seen two, four and then six.
            // The limit of 40 s leaves room around the 30 s beat.
            ASSERT_TRUE(SkipUntil([&] { return recorder.Count(peers::kPlayRecord) == 2 * requests; }, 40s, 1s));
            Settle(recorder);
            for (const Window* window : {&playback, &download}) {
                // The statuses are read without being taken, so the list grows from round to round
                // and its size is the total so far.
                EXPECT_THAT(window->statuses.Items(),
                            AllOf(SizeIs(requests - c.reportedLater), Each(kStatusStreamLost)))
                    << "channel " << window->play.nChannel;
            }
        }
        EXPECT_EQ(download.frames.Size(), 0u) << "no end mark for a download that never began";
        playback.PlaybackStop();
        download.DownloadStop();
    }
}

TEST_F(Recordings, AStreamWhoseSessionIsGoneForGoodIsReportedLostAtEachRequestAndToldWhenItComesBack)
{
    enum Cause { CloudAway, SessionsRefused };
    struct Case {
        Cause cause;
        bool framesCame;
        bool download;
    };
    std::vector<Case> cases;
    for (const Cause cause : {CloudAway, SessionsRefused}) {
        for (const bool framesCame : {false, true}) {
            for (const bool download : {false, true})
                cases.push_back({cause, framesCame, download});
        }
    }
    for (const Case& c : cases) {
        const std::string name = std::string(c.cause == CloudAway ? "cloud away" : "new sessions refused") +
                                 (c.framesCame ? ", after the first frame" : ", before the first frame") +
                                 (c.download ? ", download" : ", playback");
        SCOPED_TRACE(name);
        // The serial number ends in the position of the case, found from its address, so the
        // vector must not change while the loop runs.
        peers::Device& recorder =
            cloud.AddDevice(RecorderWith(1, 60, "NVR0000000001" + std::to_string(&c - &cases[0])));
        // One frame, or none, and then silence.
        if (c.framesCame)
            recorder.StallMedia();
        else
            recorder.Ignore(peers::kPlayRecord);
        Window& window = NewWindow(recorder);
        // Both kinds of stream ask for the whole recording, so neither can come to its end while
        // the session is away.
        ASSERT_EQ(c.download ? Download(window, 0, 60) : Play(window, 0, 60), 0);
        if (c.framesCame) {
            ASSERT_TRUE(recorder.opened.Take());
            Settle(recorder);
            const peers::DeviceOptions& options = recorder.Options();
            recorder.SendOnMedia(0, options.footage.Recorded(0, options.recordings[0]).front().Bytes());
            window.NextFrame();
            // Taking these two statuses empties the inbox, and from here on the loss reports are
            // the only ones expected, in all eight cases.
            EXPECT_EQ(window.NextStatus(), kStatusConnected);
            EXPECT_EQ(window.NextStatus(), kStatusPlaying);
        } else {
            ASSERT_TRUE(recorder.Take(peers::kPlayRecord));
        }
        Settle(recorder);

        if (c.cause == CloudAway) {
            cloud.gateway.Refuse();
            cloud.gateway.HangUp();
        } else {
            // In the other cause the gateway stays reachable: only the attempts to build a new
            // session with this device are answered with a refusal.
            recorder.AnswerWith(peers::kBuildSession, peers::kBuildSession + 1, peers::BuildAnswer(2));
            cloud.gateway.ReportReset(recorder.LoginId());
        }
        // Asked for again 30 s after the last frame or request; a request that cannot go out waits up to 15 s for a
        // login.
        const auto lost = [&](std::size_t times) {
            // The whole list is compared, so a status of another kind or one report too many keeps
            // the condition false and the wait runs out.
            return [&window, times] { return window.statuses.Items() == std::vector<int>(times, kStatusStreamLost); };
        };
        // The 46 s are the 30 s of quiet, the 15 s that a request may wait for a login and one
        // step to spare.
        ASSERT_TRUE(SkipUntil(lost(1), 46s, 500ms)) << testing::PrintToString(window.statuses.Items());
        EXPECT_FALSE(SkipUntil([&] { return window.statuses.Size() > 1; }, 25s, 500ms)) << "one a request";
        ASSERT_TRUE(SkipUntil(lost(2), 25s, 500ms)) << testing::PrintToString(window.statuses.Items());

        if (c.cause == CloudAway)
            cloud.gateway.Refuse(false);
        else
            recorder.On(peers::kBuildSession, nullptr);
        recorder.On(peers::kPlayRecord, nullptr);
        recorder.StallMedia(false);
        // The login may take one more round to come back, and that round is lost too.
        const auto back = [&] {
            const std::vector<int> heard = window.statuses.Items();
            // Only the last two statuses are looked at, since another loss may be reported before
            // the login has come back.
            return heard.size() >= 2 && heard[heard.size() - 2] == kStatusConnected && heard.back() == kStatusPlaying;
        };
        ASSERT_TRUE(SkipUntil(back, 80s, 500ms)) << testing::PrintToString(window.statuses.Items());
        std::vector<int> heard = window.statuses.Items();
        // Without the two good statuses at its end, the list may hold nothing but losses.
        heard.resize(heard.size() - 2);
        EXPECT_THAT(heard, Each(kStatusStreamLost));
        if (c.download)
            window.DownloadStop();
        else
            window.PlaybackStop();
    }
}

TEST_F(Recordings, DownloadsAreWholeOnBothRoutesSideBySideAndForAHostThatStalls)
{
    peers::Device& relayed = cloud.AddDevice(RecorderWith(1, 60, "relayed"));
    peers::Device& local = AddLanDevice(RecorderWith(1, 60, "local"));
    std::atomic<bool> stalled{true};
    std::vector<std::pair<Window*, peers::Device*>> downloads;
    for (peers::Device* device : {&relayed, &local}) {
        for (const int channel : {0, 1}) {
            Window& window = NewWindow(*device, channel);
            // The callback blocks the delivery of its own window only if that window is on channel
            // 1. The channel is captured by value because the loop variable is gone by the time
            // frames arrive.
            window.onFrame = [&stalled, channel](const auto&) {
                EXPECT_TRUE(WaitFor([&] { return channel == 0 || !stalled; }));
            };
            ASSERT_EQ(Download(window, 0, 60), 0);
            downloads.emplace_back(&window, device);
        }
    }
    // The entries 0 and 2 are the free channels of the two devices. Both downloads must finish
    // while channel 1 of the same device is still held in its callback.
    ExpectDownload(*downloads[0].first, relayed, 60);
    ExpectDownload(*downloads[2].first, local, 60);
    // The stalled ones have taken 500 frames and no more, which is 20 s and earns them the third window of 10 s.
    EXPECT_EQ(local.FramesSent(), 1500u + 750u);
    // The first stream opened must have come over the local network, otherwise both devices would
    // have tested the relayed route.
    EXPECT_EQ(local.opened.Take().value().route, peers::MediaRoute::Lan);

    stalled = false;
    ExpectDownload(*downloads[1].first, relayed, 60);
    ExpectDownload(*downloads[3].first, local, 60);
    VantriProAccess::Uninit();
}

TEST_F(Recordings, AHeldDownloadOfLargeFramesStopsItsDeviceWithinTheQueuesBytesAndLosesNothing)
{
    // At 25 frames a second the 12 s hold 300 frames of 1 MiB each. With frames this large the
    // limit in bytes is what stops the device, not a number of frames.
    constexpr std::size_t kFrameBytes = 1 << 20;
    peers::DeviceOptions options = RecorderWith(1, 12);
    options.footage.videoBytes = kFrameBytes;
    peers::Device& local = AddLanDevice(options);
    std::atomic<bool> held{true};
    Window& window = NewWindow(local);
    window.onFrame = [&held](const auto&) { EXPECT_TRUE(WaitFor([&] { return !held; }, 60s)); };
    ASSERT_EQ(Download(window, 0, 12), 0);

    // The device goes on until the library stops reading its link.
    ASSERT_TRUE(WaitFor([&] { return local.FramesSent() * kFrameBytes >= FrameQueue::kMaxBytes; }));
    std::uint64_t sent = 0;
    // The sender counts as stopped after three readings in a row that equal the one before, 300 ms
    // apart. With readings of 90, 95, 95, 95, 95 the counter goes 0, 0, 1, 2, 3, and any further
    // frame sets it back to 0.
    for (int still = 0; still < 3; std::this_thread::sleep_for(300ms)) {
        const std::uint64_t now = local.FramesSent();
        still = now > 0 && now == sent ? still + 1 : 0;
        sent = now;
    }
    // One frame is with the host, one waits for room, and the sockets between the two ends hold a few.
    EXPECT_LE(sent * kFrameBytes, FrameQueue::kMaxBytes + 8 * kFrameBytes);

    held = false;
    // All frames must still come in order, so those held back in the queue and the sockets were
    // delayed and not dropped.
    ExpectDownload(window, local, 12);
}

/// With 5000 bytes of picture, the frame's data is the only thing of its size that "ClientCore" allocates.
TEST_F(Recordings, AFrameThatCannotBeStoredBreaksTheLinkAndTheDownloadGoesOnWithoutAGap)
{
    constexpr std::size_t kPicture = 5000;
    constexpr std::size_t kFrameHeader = 44;
    // The failing allocation is picked by its size and its number among those of that size. Two
    // seconds hold 50 frames, so the 20th is in the middle, while the 40th is one of the last 17,
    // which arrive behind the file end.
    const struct {
        const char* where;
        std::size_t bytes;
        int nth;
        std::chrono::milliseconds mediaDelay;
        bool reportedLost;
    } cases[] = {
        {"the queue's copy of a frame in the middle", kPicture + 1, 20, 0ms, false},
        // The file end comes through the gateway ahead of the last 17 frames.
        {"the queue's copy of a frame behind the file end", kPicture + 1, 40, 700ms, false},
        // Nothing has come yet, so the stream has failed as far as the host can tell.
        {"the link's buffer for the first frame", kFrameHeader + kPicture + 1, 1, 0ms, true},
    };
    int number = 0;
    for (const auto& lost : cases) {
        SCOPED_TRACE(lost.where);
        peers::DeviceOptions options = RecorderWith(1, 2, "NVR0000000000" + std::to_string(number++));
        options.footage.videoBytes = kPicture;
        peers::Device& recorder = AddLanDevice(options);
        recorder.DelayMedia(lost.mediaDelay);
        Window& window = NewWindow(recorder);
        std::atomic<bool> armed{false};
        // On "ClientCore", when the device has accepted the download and before any frame.
        window.onStatus = [&](int code) {
            // The second request brings the connected status again. The exchange arms the failure
            // only the first time, so the resumed stream can store its frames.
            if (code == kStatusConnected && !armed.exchange(true))
                FailAllocation(std::this_thread::get_id(), lost.bytes, lost.nth);
        };
        ASSERT_EQ(Download(window, 0, 2), 0);

        // Asked again once the stream has been quiet for 30 s, from behind the last frame that was stored.
        ASSERT_TRUE(SkipUntil([&] { return recorder.Count(peers::kPlayRecord) == 2; }, 40s, 500ms));
        // Shows that the planned failure really took place; without this check a wrong size would
        // let the case pass untested.
        EXPECT_TRUE(HasAllocationFailed());
        // The frames stored before the break and those of the second request must join without a
        // gap or a repeat, with one end mark behind them.
        ExpectDownload(window, recorder, 2);
        const std::vector<int> statuses = window.statuses.Items();
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), kStatusStreamLost), lost.reportedLost ? 1 : 0);
        Settle(recorder);
        EXPECT_EQ(window.frames.Size(), 0u);
        window.DownloadStop();
    }
}

TEST_F(Recordings, AFileEndWaitsForFramesOnTheirWayAndNothingFollowsIt)
{
    peers::Device& recorder = AddLanDevice(RecorderWith(1, 2));
    // The media runs 700 ms behind, so the file end, which comes by another way, overtakes frames
    // that have not arrived yet.
    recorder.DelayMedia(700ms);
    Window& window = NewWindow(recorder);
    ASSERT_EQ(Download(window, 0, 2), 0);
    ExpectDownload(window, recorder, 2);

    // Seventy seconds cover two of the 30 s periods after which a quiet stream is asked for again.
    // A finished download must not be.
    EXPECT_FALSE(SkipUntil([&] { return recorder.Count(peers::kPlayRecord) > 1; }, 70s, 5s));
    EXPECT_EQ(window.frames.Size(), 0u);
}

TEST_F(Recordings, PlaybackIsPacedAndEndsAfterItsLastFrame)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(1, 2));
    Window& window = NewWindow(recorder);
    std::int64_t lastFrameAt = 0;
    std::size_t framesAtEnd = 0;
    window.onFrame = [&](const auto&) { lastFrameAt = MonotonicMs(); };
    // The number of frames is noted inside the callback, at the moment the end is reported.
    // Reading it later could not show that the last frame came first.
    window.onStatus = [&](int code) {
        if (code == kStatusFileEnd)
            framesAtEnd = window.frames.Size();
    };
    const std::int64_t began = MonotonicMs();
    ASSERT_EQ(Play(window, 1, 2), 0);
    EXPECT_EQ(Play(window, 1, 2), -1) << "the channel is taken";
    EXPECT_EQ(window.PlaybackSeek(kEpoch + 1), -1) << "there is no list";

    ASSERT_TRUE(window.TakeStatus(19));
    EXPECT_THAT(window.statuses.Items(), ElementsAre(1, 9));
    EXPECT_EQ(framesAtEnd, 25u);
    // Second 1 to second 2 holds 25 frames with 24 gaps of 40 ms, so the last is due no sooner
    // than 960 ms after the start. Its time is 1 s and 960 ms.
    EXPECT_GE(lastFrameAt - began, 24 * 40);
    EXPECT_THAT(window.frames.Items().at(24).record,
                AllOf(Field(&__tagNewP2PDataParam::nTimeSec, kEpoch + 1), Field(&__tagNewP2PDataParam::nTimeMs, 960)));

    window.PlaybackSpeed(2);
    window.PlaybackSpeed(-1);
    window.PlaybackSpeed(1);
    // Take gives the oldest speed message, the one for the first call, and the two later ones are
    // not looked at.
    EXPECT_EQ(recorder.Take(peers::kChangeSpeed).value().record.IntAt(2), 2);
    EXPECT_EQ(window.PlaybackStop(), 0);
    EXPECT_TRUE(recorder.Take(peers::kStopRecord));
}

// The library's clock moves on in steps of 16 ms, so that every wait of the delivery thread ends up to 16 ms late, as
// waits do on Windows' timer. Each step also gives that thread the real time it needs to hand over what has come due,
// so that what is measured is the pacing and not the load of the machine.
TEST_F(Recordings, PlaybackHoldsItsRateWhenEveryWaitEndsLateAlsoAfterAPauseOrASeek)
{
    enum class Before { Nothing, Pause, Seek };
    struct Case {
        int speed;
        Before before;
        double rate;
    };
    const Case cases[] = {{0, Before::Nothing, 25}, {1, Before::Nothing, 50}, {0, Before::Pause, 25},
                          {1, Before::Pause, 50},   {0, Before::Seek, 25},    {1, Before::Seek, 50}};
    peers::DeviceOptions options = RecorderWith(1, 120);
    options.channels = static_cast<int>(std::size(cases));
    peers::Device& recorder = cloud.AddDevice(options);
    // Each case has its own channel on the one recorder, so no case begins with the stream of the
    // one before.
    for (int channel = 0; channel < options.channels; ++channel) {
        const Case& c = cases[channel];
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", case " << static_cast<int>(c.before));
        std::mutex mutex;
        std::uint64_t fromMs = 0;
        std::vector<std::int64_t> sent;
        Window& window = NewWindow(recorder, channel);
        window.onFrame = [&](const __tagNewP2PDataParam& frame) {
            const std::lock_guard<std::mutex> lock(mutex);
            // After a seek, frames from before the target may still come and would spoil the
            // measured rate, so the picture frames count only from fromMs on.
            if (!IsAudio(frame) && PlaybackTime({frame, {}, {}}) >= fromMs)
                sent.push_back(MonotonicMs());
        };
        const auto count = [&] {
            const std::lock_guard<std::mutex> lock(mutex);
            return sent.size();
        };
        // While measuring, each step waits until the host has what the ideal schedule, which begins with the first
        // frame measured, has made due.
        bool measuring = false;
        const auto caughtUp = [&] {
            const std::lock_guard<std::mutex> lock(mutex);
            // The first frame is due at time 0, so one more frame is needed than the elapsed
            // periods: 40 ms after it at 25 frames a second, the product is 1 and two frames must
            // be there.
            return !sent.empty() && static_cast<double>(sent.size()) > (MonotonicMs() - sent[0]) * c.rate / 1000;
        };
        // The span is rounded up to whole ticks, so one second takes 63 steps of 16 ms, which is
        // 1008 ms. A step that is never caught up with goes on after 10 ms of real time, and the
        // rate shows the lag.
        const auto step = [&](std::chrono::milliseconds span) {
            for (auto skipped = 0ms; skipped < span; skipped += 16ms) {
                SkipTime(16ms);
                if (measuring)
                    (void)WaitFor(caughtUp, 10ms);
                else
                    std::this_thread::sleep_for(1ms);
            }
        };

        ASSERT_EQ(PlayList(window, recorder, 0), 0);
        if (c.speed != 0) {
            ASSERT_EQ(window.PlaybackSpeed(c.speed), 0);
        }
        step(1s);
        ASSERT_GT(count(), 0u);
        if (c.before == Before::Pause) {
            ASSERT_EQ(window.PlaybackPause(1), 0);
            Settle(recorder);
            step(1s);
            ASSERT_EQ(window.PlaybackPause(0), 0);
            Settle(recorder);
        } else if (c.before == Before::Seek) {
            ASSERT_EQ(window.PlaybackSeek(kEpoch + 60), 0);
        }
        {
            // The list, the limit and the flag change under one lock, so a frame arriving
            // meanwhile is judged either by the old state and cleared, or by the new one.
            const std::lock_guard<std::mutex> lock(mutex);
            sent.clear();
            fromMs = c.before == Before::Seek ? peers::kEpochMs + 60000 : 0;
            measuring = true;
        }
        step(10s);
        // The callback refers to locals of this pass of the loop, so the playback has to be
        // stopped before they go.
        window.PlaybackStop();

        const std::lock_guard<std::mutex> lock(mutex);
        ASSERT_GT(sent.size(), 2u);
        const double rate = (sent.size() - 1) * 1000.0 / static_cast<double>(sent.back() - sent.front());
        // A schedule that starts again from each late frame would round 40 ms up to 48 ms, which
        // is 20.8 frames a second and far outside the 1 % allowed.
        EXPECT_NEAR(rate, c.rate, c.rate / 100);
    }
}

TEST_F(Recordings, APauseHoldsOneChannelWhileAllElseGoesOnAndLosesNothing)
{
    peers::Device& recorder = AddLanDevice(RecorderWith(1, 120));
    Window& paused = NewWindow(recorder, 0);
    Window& playing = NewWindow(recorder, 1);
    Window& live = NewWindow(recorder, 2);
    ASSERT_EQ(Play(paused, 0, 120), 0);
    // The 750 frames are three windows of 10 s at 25 frames a second. The pause is to begin with
    // frames waiting in the queue, so that it has something to lose.
    ASSERT_TRUE(WaitFor([&] { return recorder.FramesSent() >= 750; })) << "the queue is full";
    ASSERT_EQ(Play(playing, 0, 120), 0);
    ASSERT_EQ(paused.PlaybackPause(1), 0);
    Settle(recorder);
    ASSERT_EQ(live.StartVideo(), 0);
    live.NextFrame();
    const std::size_t others = playing.frames.Size();
    // More frames on the other playback show that the held channel does not block delivery for its
    // neighbours.
    ASSERT_TRUE(WaitFor([&] { return playing.frames.Size() > others + 2; }));
    live.P2PStopVideo();
    playing.PlaybackStop();

    const std::size_t delivered = paused.frames.Size();
    // The pause lasts far longer than the 30 s after which a quiet stream is asked for again.
    SkipTime(100s);
    EXPECT_EQ(paused.OneByOne(0), 0);
    // One step lets exactly one frame through; the short wait after it catches a second one.
    EXPECT_TRUE(WaitFor([&] { return paused.frames.Size() == delivered + 1; }));
    EXPECT_FALSE(WaitFor([&] { return paused.frames.Size() > delivered + 1; }, 100ms));

    ASSERT_EQ(paused.PlaybackPause(0), 0);
    ASSERT_TRUE(SkipUntil([&] { return paused.frames.Size() >= 600; }, 200s, 40ms));
    // The frames from before the pause, the single step and the rest must form one row, 40 ms
    // apart, beginning at the epoch.
    for (std::uint64_t i = 0; i < 600; ++i)
        ASSERT_EQ(PlaybackTime(paused.NextFrame()), peers::kEpochMs + i * 40);
    // One request for each of the two playbacks: the long pause was not taken for a broken stream.
    EXPECT_EQ(recorder.Count(peers::kPlayRecord), 2u);
}

TEST_F(Recordings, ANewPlaybackIgnoresWhatWasStillComingForTheLast)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(1, 60));
    Window& last = NewWindow(recorder);
    ASSERT_EQ(Play(last, 0, 60), 0);
    last.NextFrame();
    recorder.Ignore(peers::kPauseRecord);
    recorder.Ignore(peers::kPlayRecord);
    // Removes the first playback's request, so that the Take at the end finds the one of the new
    // playback.
    ASSERT_TRUE(recorder.Take(peers::kPlayRecord));
    ASSERT_EQ(last.PlaybackPause(1), 0);
    last.PlaybackStop();

    Window& window = NewWindow(recorder);
    ASSERT_EQ(Play(window, 0, 60), 0);
    // The answer to the old pause and the file end both belong to the stopped playback but arrive
    // while the new one is still waiting. Taking either as its own would give the new window a
    // status.
    recorder.Answer(recorder.Take(peers::kPauseRecord).value(), peers::kGenericAnswer, peers::GenericAnswer(0));
    recorder.Push(peers::kFileEnd, peers::FileEnd(0, false));
    Settle(recorder);
    EXPECT_FALSE(SkipUntil([&] { return window.statuses.Size() > 0; }, 5s, 1s));
    recorder.Serve(recorder.Take(peers::kPlayRecord).value());
    window.NextFrame();
}

TEST_F(Recordings, AListStartsAtItsRecordsBeginningAndMovesOnAtEachFileEnd)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(3, 2));
    Window& window = NewWindow(recorder);
    // The three records cover 0 to 2, 2 to 4 and 4 to 6 s. Second 6 is behind the last of them, so
    // there is nothing to play, and for the same reason the seek to it fails below.
    EXPECT_EQ(PlayList(window, recorder, 6), -1);
    ASSERT_EQ(PlayList(window, recorder, 3), 0);
    window.PlaybackSpeed(1);
    EXPECT_EQ(window.PlaybackSeek(kEpoch + 6), -1);

    ASSERT_TRUE(WaitFor([&] { return window.statuses.Size() == 6; }));
    EXPECT_THAT(window.statuses.Items(), ElementsAre(1, 9, 19, 1, 9, 19));
    // Second 3 lies in the middle record, which is played from its beginning at 2000 ms. Two
    // records of 50 frames make the 100 frames.
    for (std::uint64_t i = 0; i < 100; ++i)
        ASSERT_EQ(PlaybackTime(window.NextFrame()), peers::kEpochMs + 2000 + i * 40);
    EXPECT_EQ(recorder.Count(peers::kStopRecord), 1u);
}

TEST_F(Recordings, ASeekEmptiesTheQueueAndOutranksTheNextRecord)
{
    peers::Device& recorder = cloud.AddDevice(RecorderWith(3, 9));
    Window& window = NewWindow(recorder);
    // The seek is made from inside the file end's own callback, before the list has moved on. It
    // must win over the third record, which would otherwise be next.
    window.onStatus = [&window](int code) {
        if (code == kStatusFileEnd)
            window.PlaybackSeek(kEpoch + 2);
    };
    ASSERT_EQ(PlayList(window, recorder, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return window.frames.Size() >= 15; })) << "by now the rest of the record is queued";
    // The records cover 0 to 9, 9 to 18 and 18 to 27 s, so second 17 is one second before the end
    // of the middle one and the file end follows soon.
    ASSERT_EQ(window.PlaybackSeek(kEpoch + 17), 0);
    ASSERT_TRUE(window.TakeStatus(kStatusFileEnd));
    // The first record alone has 225 frames. Fewer than that before the file end means that the
    // seek threw away what was queued.
    EXPECT_LT(window.frames.Size(), 9u * 25u);

    ASSERT_TRUE(WaitFor([&] { return window.frames.Items().back().record.nTimeSec == kEpoch + 2; }));
    EXPECT_EQ(recorder.Count(peers::kStopRecord), 0u);
}

TEST_F(Recordings, APlaybackThatWentQuietIsAskedForAgainFromTheNextWindow)
{
    peers::Device& recorder = AddLanDevice(RecorderWith(1, 30));
    recorder.StallMedia();
    Window& window = NewWindow(recorder);
    ASSERT_EQ(Play(window, 2, 30), 0);
    // The first request is taken out here, so that the later Take returns the repeated one.
    ASSERT_TRUE(recorder.Take(peers::kPlayRecord));
    ASSERT_TRUE(recorder.opened.Take());

    // Heartbeats keep the link from timing out.
    const auto askedAgain = [&] {
        recorder.SendOnMedia(0, Hex("78563412 00000000 00000000"));
        return recorder.Count(peers::kPlayRecord) == 2;
    };
    ASSERT_TRUE(SkipUntil(askedAgain, 60s, 500ms));
    // The playback began at second 2 and a window is 10 s long, so the repeated request starts at
    // second 12 although no frame ever came.
    EXPECT_EQ(recorder.Take(peers::kPlayRecord).value().record.IntAt(3), peers::kEpochMs + 12000);
    recorder.StallMedia(false);
    EXPECT_EQ(PlaybackTime(window.NextFrame()), peers::kEpochMs + 12000);
}

TEST_F(Recordings, ADownloadThatBreaksIsTakenUpBehindItsLastFrame)
{
    peers::Device& recorder = AddLanDevice(RecorderWith(1, 30));
    // Without the message that asks for more, the device stops after its first window, which is
    // 250 frames or 10 s. That gives the download a known place to break at.
    recorder.Ignore(peers::kContinueRecord);
    Window& window = NewWindow(recorder);
    ASSERT_EQ(Download(window, 0, 30), 0);
    ASSERT_TRUE(WaitFor([&] { return window.frames.Size() == 250; }));
    Settle(recorder);
    // The resumed download needs further windows, so the device must heed these messages again
    // before the break.
    recorder.On(peers::kContinueRecord, nullptr);
    cloud.gateway.ReportReset(recorder.LoginId());
    ASSERT_TRUE(SkipUntil([&] { return recorder.Count(peers::kPlayRecord) == 2; }, 40s, 500ms));
    // All 750 frames are compared, including the 250 from before the break, so resuming too early
    // or too late fails.
    ExpectDownload(window, recorder, 30);
}

TEST_F(Recordings, APlaybackResumesWhereItLeftOffAfterItsLinkHasEndedInThePause)
{
    peers::Device& recorder = AddLanDevice(RecorderWith(1, 12));
    recorder.Ignore(peers::kContinueRecord);
    Window& window = NewWindow(recorder);
    ASSERT_EQ(Play(window, 0, 12), 0);
    // The device has sent its one window, but the host has only begun to receive it, so the rest
    // waits in the queue when the pause starts.
    ASSERT_TRUE(WaitFor([&] { return window.frames.Size() > 0 && recorder.FramesSent() == 250; }));
    ASSERT_EQ(window.PlaybackPause(1), 0);
    Settle(recorder);
    // The pause is held until the device has no open stream left, so resuming cannot simply go on
    // with the old link.
    ASSERT_TRUE(SkipUntil([&] { return recorder.OpenStreams().empty(); }, 60s, 5s));

    EXPECT_EQ(window.PlaybackPause(0), 0);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(peers::kPlayRecord) == 2; }));
    ASSERT_TRUE(SkipUntil([&] { return window.statuses.Size() == 5; }, 60s, 40ms));
    // The second pair of connected and playing belongs to the new request. No loss is reported in
    // between, since the host itself had paused the stream.
    EXPECT_THAT(window.statuses.Items(), ElementsAre(1, 9, 1, 9, 19));
    ASSERT_EQ(window.frames.Size(), 300u);
    // The 300 frames are 12 s at 25 a second: those queued before the link ended, followed without
    // a repeat by those of the new one.
    for (std::uint64_t i = 0; i < 300; ++i)
        ASSERT_EQ(PlaybackTime(window.NextFrame()), peers::kEpochMs + i * 40);
}

TEST_F(Recordings, AFileEndWaitsLongerOnALinkThatHasStalledBefore)
{
    peers::Device& recorder = AddLanDevice(RecorderWith(1, 2));
    recorder.StallMedia();
    Window& window = NewWindow(recorder);
    ASSERT_EQ(Download(window, 0, 2), 0);
    ASSERT_TRUE(recorder.opened.Take());
    Settle(recorder);
    // Four seconds without a frame, on an open link, are the stall that the library has to
    // remember.
    SkipTime(4s);
    const peers::DeviceOptions& options = recorder.Options();
    recorder.SendOnMedia(0, options.footage.Recorded(0, options.recordings[0]).front().Bytes());
    window.NextFrame();

    recorder.Push(peers::kFileEnd, peers::FileEnd(0, false));
    Settle(recorder);
    const auto ended = [&] { return window.frames.Size() > 0; };
    // The mark must not come in the first 4 s after the file end, as more frames might follow on
    // so slow a link. It must come within the next 20 s even though none do.
    EXPECT_FALSE(SkipUntil(ended, 4s, 200ms));
    ASSERT_TRUE(SkipUntil(ended, 20s, 200ms));
    EXPECT_TRUE(window.NextFrame().IsEndMark());
}

} // namespace

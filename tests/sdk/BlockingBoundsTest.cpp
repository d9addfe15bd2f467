// Each blocking method returns within the time that the header states for it, however late the session comes and
// however often the device's channel is then refused.

#include "fixtures/HostFixture.h"

using namespace netaccess_p2pquorvasdk;
using namespace testing;

namespace {

constexpr auto kEpoch = static_cast<std::uint32_t>(peers::kEpochMs / 1000);

/// A wait that ends at a limit ends when the skipped clock passes it, one step of SkipUntil late at most.
constexpr std::int64_t kLateWakeMs = 300;

/// Two windows on channel 0 of one device; their records differ in the user pointer.
struct Pair {
    Window& first;
    Window& second;
};

using Call = std::function<int(Pair&)>;

struct Bounded {
    const char* name;
    std::chrono::milliseconds bound;
    /// Run while the device still has its session, which is then taken away. None for a device never seen before.
    std::function<void(peers::Device&, Pair&)> before;
    /// Messages that the device leaves unanswered from then on.
    std::vector<std::uint32_t> unanswered;
    /// Made at once, each on a thread of its own.
    std::vector<Call> calls;
};

int Search(Window& window)
{
    __tagNewP2pSearchRecordParam search{"", window.play.nChannel, kEpoch, kEpoch + 100000, 0, {}};
    return window.P2PSearchRecord(&window.play, &search, nullptr, nullptr);
}

int Play(Window& window)
{
    auto range = RecordedRange(0, 60);
    return window.PlaybackRecord(&window.play, &range);
}

int PlayList(Window& window)
{
    static P2PKvRecord records[] = {{{}, 1, kEpoch, kEpoch + 60, {}}, {{}, 1, kEpoch + 60, kEpoch + 120, {}}};
    __tagKvRecordParam list{{}, 2, records, {}};
    auto range = RecordedRange(0, 120);
    return window.PlaybackRecord(&window.play, &range, &list);
}

std::vector<Bounded> Table()
{
    const auto playingList = [](peers::Device&, Pair& pair) { ASSERT_EQ(PlayList(pair.first), 0); };
    const auto waitingLive = [](peers::Device& device, Pair& pair) {
        device.Ignore(peers::kPlayLive);
        pair.first.play.pfnStatus = nullptr; // no watchdog
        ASSERT_EQ(pair.first.StartVideo(), 0);
    };
    return {
        // Those that the device refuses again and again once the session has come.
        {"seek", 9s, playingList, {}, {[](Pair& p) { return p.first.PlaybackSeek(kEpoch + 70); }}},
        {"speed", 9s, playingList, {}, {[](Pair& p) { return p.first.PlaybackSpeed(kSpeedDouble); }}},
        {"audio", 15s, waitingLive, {}, {[](Pair& p) { return p.first.OpenAudio(); }}},
        // A search and a playback of one channel exclude each other: whichever comes second is refused.
        {"search and playback",
         15s,
         nullptr,
         {peers::kSearchRecords, peers::kPlayRecord},
         {[](Pair& p) { return Search(p.first); }, [](Pair& p) { return Play(p.second); }}},
        // Those that the session alone holds up.
        {"live", 15200ms, nullptr, {}, {[](Pair& p) { return p.first.StartVideo(); }}},
        {"second live",
         15200ms,
         nullptr,
         {peers::kPlayLive},
         {[](Pair& p) { return p.first.StartVideo(); }, [](Pair& p) { return p.second.StartVideo(); }}},
        {"download", 15s, nullptr, {}, {[](Pair& p) {
             auto range = RecordedRange(0, 60);
             return p.first.DownloadRecord(&p.first.play, &range);
         }}},
        {"status", 30s, nullptr, {peers::kStreamInfo}, {[](Pair& p) {
             return p.first.GetSessionStatus(&p.first.play);
         }}},
        {"intercom", 15s, nullptr, {}, {[](Pair& p) { return p.first.StartIntercom(&p.first.play, nullptr); }}},
        {"channel", 15s, nullptr, {}, {[](Pair& p) {
             return p.first.GetChannelName(&p.first.play, nullptr, nullptr);
         }}},
        {"setting", 15s, nullptr, {}, {[](Pair& p) { return p.first.RestartDevice(&p.first.play); }}},
    };
}

class BlockingBounds : public HostFixture {
protected:
    peers::Device& spare = cloud.AddDevice(peers::Camera("spare"));
};

TEST_F(BlockingBounds, ASessionThatComesLateLeavesTheTriesOnlyWhatIsLeftOfTheLimit)
{
    int rows = 0;
    for (const Bounded& row : Table()) {
        SCOPED_TRACE(row.name);
        peers::DeviceOptions options = peers::Recorder("NVRBOUNDS000" + std::to_string(10 + rows++));
        options.recordings = peers::Recordings(2, 60);
        peers::Device& device = cloud.AddDevice(options);
        Pair pair{NewWindow(device), NewWindow(device)};
        if (row.before) {
            row.before(device, pair);
            Settle(device);
            cloud.gateway.ReportReset(device.LoginId());
            Settle(spare);
        }
        for (const std::uint32_t message : row.unanswered)
            device.Ignore(message);
        device.Ignore(peers::kBuildSession);
        const std::size_t builds = device.Count(peers::kBuildSession);

        std::vector<std::future<TimedCall>> calls;
        for (const Call& call : row.calls)
            calls.push_back(Timed([&pair, call] { return call(pair); }));
        ASSERT_TRUE(SkipUntil([&] { return device.Count(peers::kBuildSession) > builds; }, 5s));
        const peers::DeviceMessage build = device.Take(peers::kBuildSession).value();
        // Answered shortly before a call that connects would give up.
        SkipTime(std::min<std::chrono::milliseconds>(row.bound, 15s) - 2s);
        device.On(peers::kBuildSession, nullptr);
        device.Serve(build);

        for (auto& call : calls) {
            ASSERT_TRUE(SkipUntil([&] { return IsDone(call); }, 60s));
            EXPECT_LE(call.get().tookMs, row.bound.count() + kLateWakeMs);
        }
        for (Window* window : {&pair.first, &pair.second}) {
            window->P2PStopVideo();
            window->PlaybackStop();
            window->StopIntercom();
        }
    }
}

} // namespace

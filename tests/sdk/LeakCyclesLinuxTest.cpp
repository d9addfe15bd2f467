// Threads, descriptors and live heap are back where they began after many cycles. P2PQUORVA_TEST_CYCLES multiplies the
// numbers of cycles for a longer run.

#include "fixtures/HostFixture.h"
#include "support/Process.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

/// Present under a sanitizer, whose count is exact.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();

using namespace netaccess_p2pquorvasdk;

namespace {

std::size_t LiveHeap()
{
    return __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : mallinfo2().uordblks;
}

/// Buffers keep some room, and the C library counts the blocks in its per-thread caches as used.
std::size_t HeapSlack()
{
    return __sanitizer_get_current_allocated_bytes ? 4 << 10 : 256 << 10;
}

class LeakCycles : public HostFixture {
protected:
    LeakCycles() { cloud.KeepRecords(false); }

    /// Plays until the first frame. Half of the live streams and of the downloads are stopped by their own callback.
    void PlayOnce(int cycle)
    {
        const bool live = cycle % 2 == 0;
        const bool stopsItself = cycle % 4 < 2;
        Window window((cycle % 8 < 4 ? recorder : relayed).Options(), cycle % 3);
        const auto stop = [&] { return live ? window.P2PStopVideo() : window.DownloadStop(); };
        if (stopsItself)
            window.onFrame = [&](const auto&) { stop(); };
        auto range = RecordedRange(0, 1);
        auto start =
            InBackground([&] { return live ? window.StartVideo() : window.DownloadRecord(&window.play, &range); });
        EXPECT_TRUE(window.frames.Take());
        stop();
        EXPECT_EQ(start.get(), 0);
    }

    /// Some cycles come first, so that tables and buffers have their size.
    ///
    /// A few kilobytes of bounded state take a size that depends on timing at the moment of measuring: the transaction
    /// ids of the NAT detector's latest round and of each session's latest mapping, buffers of the peers' links. So
    /// when the heap is found grown, an equal run follows and is measured on its own. A leak grows again over it; a
    /// difference of timing does not recur.
    void ExpectNoGrowth(int cycles, const std::function<void(int)>& cycle)
    {
        const char* const factor = std::getenv("P2PQUORVA_TEST_CYCLES");
        const int count = cycles * (factor ? std::atoi(factor) : 1);
        const auto run = [&](int runCycles) {
            for (int i = 0; i < runCycles && !HasFailure(); ++i)
                cycle(i);
            ASSERT_TRUE(WaitFor([&] { return recorder.OpenStreams().empty() && relayed.OpenStreams().empty(); }));
        };
        run(16);
        const ProcessResources before = CountResources();

        // Requests that nobody answers, and links that are closing, take their time.
        const auto settles = [&](std::size_t heapBefore) {
            const auto level = [&] {
                const ProcessResources now = CountResources();
                return now.threads <= before.threads && now.descriptors <= before.descriptors &&
                       LiveHeap() <= heapBefore + HeapSlack();
            };
            return SkipUntil(level, 60s, 1s);
        };
        const auto report = [&](std::size_t heapBefore) {
            return testing::Message() << "threads " << before.threads << " to " << CountResources().threads
                                      << ", descriptors " << before.descriptors << " to "
                                      << CountResources().descriptors << ", heap " << heapBefore << " to "
                                      << LiveHeap();
        };

        const std::size_t heapBefore = LiveHeap();
        run(count);
        if (settles(heapBefore) || HasFailure())
            return;
        const ProcessResources after = CountResources();
        if (after.threads > before.threads || after.descriptors > before.descriptors) {
            ADD_FAILURE() << report(heapBefore);
            return;
        }
        const std::size_t heapBetween = LiveHeap();
        std::printf("heap %zu to %zu over the first run: measuring a second\n", heapBefore, heapBetween);
        run(count);
        EXPECT_TRUE(settles(heapBetween)) << report(heapBetween) << " (in a second run, after " << heapBefore << ")";
    }

    static peers::DeviceOptions Discoverable()
    {
        peers::DeviceOptions options = peers::Recorder("local");
        options.discoverable = true;
        return options;
    }

    peers::Device& recorder = cloud.AddDevice(Discoverable());
    peers::Device& relayed = cloud.AddDevice(peers::Recorder("relayed"));
};

TEST_F(LeakCycles, StartAndStop)
{
    Init();
    ExpectNoGrowth(1000, [&](int cycle) { PlayOnce(cycle); });
}

TEST_F(LeakCycles, GatewayLosses)
{
    Init();
    Window asker(recorder.Options(), 0);
    ExpectNoGrowth(100, [&](int cycle) {
        // The link goes with a stream running and a question unanswered.
        Window window(relayed.Options(), 3);
        auto range = RecordedRange(0, 30);
        ASSERT_EQ(window.PlaybackRecord(&window.play, &range), 0);
        window.NextFrame();
        recorder.Ignore(peers::kGetParam);
        ASSERT_EQ(asker.GetChannelName(&asker.play, nullptr, nullptr), 0);
        const std::size_t links = cloud.gateway.Accepted();
        cycle % 2 == 0 ? cloud.gateway.HangUp() : cloud.gateway.Abort();
        ASSERT_TRUE(SkipUntil([&] { return cloud.gateway.Accepted() > links; }, 600s, 2s));
        // The stream went with the session, so the stop has nothing to send, and nothing to try again.
        auto stop = InBackground([&] { return window.PlaybackStop(); });
        ASSERT_TRUE(SkipUntil([&] { return IsDone(stop); }, 5s, 500ms));
        PlayOnce(cycle);
    });
}

TEST_F(LeakCycles, InitAndUninit)
{
    const ProcessResources atFirst = CountResources();
    ExpectNoGrowth(50, [&](int cycle) {
        Init();
        PlayOnce(cycle);
        ListLocalDevices();
        Window leftRunning(recorder.Options(), 3);
        auto range = RecordedRange(0, 30);
        EXPECT_EQ(leftRunning.PlaybackRecord(&leftRunning.play, &range), 0);
        VantriProAccess::Uninit();
    });
    EXPECT_TRUE(WaitFor([&] { return CountResources() == atFirst; }));
}

} // namespace

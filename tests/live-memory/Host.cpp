// A Windows host that plays a live stream of every channel of several recorders at once, and checks the memory that
// the process has committed while they play against a goal. Committed memory is what a 32-bit host runs out of: the
// heap's blocks and each thread's stack count whole, touched or not.
#include <P2PQuorvaSdk/VantriProAccess.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

using namespace netaccess_p2pquorvasdk;
using namespace std::chrono_literals;

namespace {

/// Streams are started this many at a time, as a host with a few threads of its own would.
constexpr int kStarters = 16;
constexpr auto kWindow = 5s;
constexpr auto kSampleEvery = 50ms;
constexpr auto kPatience = 60s;

/// The process's commit charge: on Windows the same figure as PrivateUsage, which Wine leaves at 0.
double CommittedMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PagefileUsage) / (1 << 20);
}

/// The largest block of address space that is neither committed nor reserved: what a host's next large allocation
/// can have, once each thread's whole stack has been set aside.
double LargestFreeMiB()
{
    MEMORY_BASIC_INFORMATION region{};
    std::size_t largest = 0;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) != 0;) {
        if (region.State == MEM_FREE)
            largest = std::max<std::size_t>(largest, region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return static_cast<double>(largest) / (1 << 20);
}

class Stream {
public:
    Stream(const std::string& deviceId, int channel, const char* password)
    {
        std::snprintf(m_play.szDeviceId, sizeof m_play.szDeviceId, "%s", deviceId.c_str());
        std::snprintf(m_play.szUserName, sizeof m_play.szUserName, "admin");
        std::snprintf(m_play.szPassword, sizeof m_play.szPassword, "%s", password);
        m_play.nChannel = channel;
        m_play.pUser = this;
        m_play.pfnData = [](__tagNewP2PDataParam* frame, void* self) {
            if ((frame->nFlags & kFrameMediaMask) == kFrameVideo)
                ++static_cast<Stream*>(self)->m_nFrames;
            return 0;
        };
        // With a status callback the stream's watchdog is at work, as it is in a real host.
        m_play.pfnStatus = [](int*, void*) { return 0; };
    }

    bool Start() { return m_access.P2PStartVideo(&m_play) == 0; }
    void Stop() { m_access.P2PStopVideo(); }
    int Frames() const { return m_nFrames; }

private:
    VantriProAccess m_access;
    __tagNewP2PPlayParam m_play{};
    std::atomic<int> m_nFrames{0};
};

template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

int MinimumFrames(const std::deque<Stream>& streams)
{
    int fewest = INT_MAX;
    for (const Stream& stream : streams)
        fewest = std::min(fewest, stream.Frames());
    return fewest;
}

/// 0 when every stream played and the committed memory stayed within the goal.
int Play(std::deque<Stream>& streams, double goalMiB, double beforeMiB)
{
    std::atomic<int> refused{0};
    std::vector<std::thread> starters;
    for (int first = 0; first < kStarters; ++first)
        starters.emplace_back([&, first] {
            for (std::size_t n = first; n < streams.size(); n += kStarters)
                refused += streams[n].Start() ? 0 : 1;
        });
    for (std::thread& starter : starters)
        starter.join();
    if (refused > 0 || !WaitFor([&] { return MinimumFrames(streams) > 0; })) {
        std::fprintf(stderr, "%d streams refused, and not every stream played\n", refused.load());
        return 1;
    }

    std::vector<int> framesBefore;
    for (const Stream& stream : streams)
        framesBefore.push_back(stream.Frames());
    double highestMiB = 0;
    double largestFreeMiB = 2048;
    for (auto end = std::chrono::steady_clock::now() + kWindow; std::chrono::steady_clock::now() < end;) {
        highestMiB = std::max(highestMiB, CommittedMiB());
        largestFreeMiB = std::min(largestFreeMiB, LargestFreeMiB());
        std::this_thread::sleep_for(kSampleEvery);
    }
    int fewest = INT_MAX;
    for (std::size_t n = 0; n < streams.size(); ++n)
        fewest = std::min(fewest, streams[n].Frames() - framesBefore[n]);

    std::fprintf(stderr,
                 "%zu live streams: committed memory at most %.0f MiB while they played (%.0f MiB before Init), "
                 "goal %.0f MiB; largest free block at least %.0f MiB; at least %d video frames on each in %lld s\n",
                 streams.size(), highestMiB, beforeMiB, goalMiB, largestFreeMiB, fewest,
                 static_cast<long long>(std::chrono::seconds(kWindow).count()));
    if (fewest == 0) {
        std::fputs("a stream stalled\n", stderr);
        return 1;
    }
    return highestMiB <= goalMiB ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("Usage: live_memory_host RECORDER_PREFIX RECORDERS CHANNELS PASSWORD GOAL_MIB\n", stderr);
        return 2;
    }
    const std::string prefix = argv[1];
    const int recorders = std::stoi(argv[2]);
    const int channels = std::stoi(argv[3]);
    const double goalMiB = std::stod(argv[5]);
    const double beforeMiB = CommittedMiB();

    if (VantriProAccess::Init() != 0) {
        VantriProAccess::Uninit();
        std::fputs("the login did not start\n", stderr);
        return 1;
    }
    int result = 1;
    {
        std::deque<Stream> streams;
        for (int recorder = 0; recorder < recorders; ++recorder)
            for (int channel = 0; channel < channels; ++channel)
                streams.emplace_back(prefix + std::to_string(recorder), channel, argv[4]);
        __tagNewP2PPlayParam first{};
        std::snprintf(first.szDeviceId, sizeof first.szDeviceId, "%s0", prefix.c_str());
        std::snprintf(first.szUserName, sizeof first.szUserName, "admin");
        std::snprintf(first.szPassword, sizeof first.szPassword, "%s", argv[4]);
        if (VantriProAccess().GetSessionStatus(&first) != kSessionOk)
            std::fputs("the first recorder cannot be reached\n", stderr);
        else
            result = Play(streams, goalMiB, beforeMiB);
        for (Stream& stream : streams)
            stream.Stop();
    }
    VantriProAccess::Uninit();
    return result;
}

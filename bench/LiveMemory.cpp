#include "LiveMemory.h"

#include "LiveStream.h"
#include "PeakMemory.h"
#include "support/Time.h"

#include <deque>
#include <future>
#include <thread>

namespace {

constexpr int kRecorders = 16;
constexpr int kChannels = 16;
constexpr int kStreams = kRecorders * kChannels;
/// Streams are started this many at a time, as a host with a few threads of its own would.
constexpr int kStarters = 16;
constexpr auto kWindow = 5s;
constexpr std::size_t kSmallFrameBytes = 2000;
constexpr std::size_t kKeyFrameBytes = 1500000;

struct Scene {
    const char* name;
    const char* recorderPrefix;
    double goalMiB;
};

// The smaller first, so that what the heap keeps from the larger does not count for it.
const Scene kScenes[] = {
    {"256 live streams of 2 KB frames", "LIGHT", 256},
    {"256 live streams, a 1.5 MB key frame a second", "KEYED", 512},
};

std::string RecorderId(const char* prefix, int number)
{
    return prefix + std::to_string(number);
}

struct Outcome {
    double peakMiB;
    double framesLost;
    double mbitEach;
};

Outcome RunScene(const Scene& scene)
{
    const LoggedIn library(RecorderId(scene.recorderPrefix, 0));
    ResetPeakResident();
    std::deque<LiveStream> streams;
    for (int n = 0; n < kStreams; ++n)
        streams.emplace_back(RecorderId(scene.recorderPrefix, n / kChannels), n % kChannels);
    std::vector<std::future<void>> starters;
    for (int first = 0; first < kStarters; ++first)
        starters.push_back(std::async(std::launch::async, [&streams, first] {
            for (std::size_t n = first; n < streams.size(); n += kStarters)
                streams[n].Start();
        }));
    for (auto& starter : starters)
        starter.get();

    const double bytesBefore = Total(streams, &LiveStream::Bytes);
    const double lostBefore = Total(streams, &LiveStream::Lost);
    std::this_thread::sleep_for(kWindow);
    Outcome outcome{};
    outcome.mbitEach = (Total(streams, &LiveStream::Bytes) - bytesBefore) * 8e-6 / kWindow.count() / kStreams;
    outcome.framesLost = Total(streams, &LiveStream::Lost) - lostBefore;
    outcome.peakMiB = PeakResidentMiB();
    return outcome;
}

} // namespace

std::vector<std::string> LiveMemoryDevices()
{
    std::vector<std::string> words{"--route",       "lan",
                                   "--stamp",       "off",
                                   "--pace",        "real",
                                   "--channels",    std::to_string(kChannels),
                                   "--frame-bytes", std::to_string(kSmallFrameBytes)};
    for (int n = 0; n < kRecorders; ++n)
        words.insert(words.end(), {"--recorder", RecorderId("LIGHT", n)});
    words.insert(words.end(), {"--key-frame-bytes", std::to_string(kKeyFrameBytes)});
    for (int n = 0; n < kRecorders; ++n)
        words.insert(words.end(), {"--recorder", RecorderId("KEYED", n)});
    return words;
}

void MeasureLiveMemory(Table& table)
{
    for (const Scene& scene : kScenes) {
        const Outcome outcome = RunScene(scene);
        table.AtMost(std::string(scene.name) + ": peak resident", outcome.peakMiB, scene.goalMiB, "MiB");
        table.Report("  frames lost", outcome.framesLost, "");
        table.Report("  delivered on each", outcome.mbitEach, "Mbit/s");
    }
}

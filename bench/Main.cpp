// Measures the library as a host meets it, against the simulated cloud in a process of its own, and prints one table.
#include "BareReader.h"
#include "LiveMemory.h"
#include "LiveStream.h"
#include "PeakMemory.h"
#include "RecordingScenes.h"
#include "SctGoodput.h"
#include "Table.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "support/Isolation.h"
#include "support/Process.h"
#include "support/Time.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using netaccess_p2pquorvasdk::VantriProAccess;

namespace {

constexpr auto kWindow = 5s;
constexpr int kFirstFrameTrials = 9;
constexpr int kRecorders = 16;
constexpr int kChannels = 16;
/// 4 Mbit/s at 25 frames a second.
constexpr int kFrameBytes = 20000;
constexpr const char* kFloodCamera = "FLOOD0";

std::string DeviceId(const char* kind, int number)
{
    return kind + std::to_string(number);
}

std::vector<std::string> SimulatorCommand(const std::string& readyFile)
{
    std::vector<std::string> command{SIMULATOR, "--ready", readyFile};
    const auto add = [&](std::initializer_list<std::string> words) { command.insert(command.end(), words); };
    for (int n = 0; n < kFirstFrameTrials; ++n)
        add({"--route", "relay", "--camera", DeviceId("relay", n), "--route", "lan", "--camera", DeviceId("lan", n)});
    add({"--frame-bytes", std::to_string(kFrameBytes), "--stamp", "on", "--channels", std::to_string(kChannels)});
    for (int n = 0; n < kRecorders; ++n)
        add({"--recorder", DeviceId("NVR", n)});
    const std::vector<std::string> liveMemory = LiveMemoryDevices();
    command.insert(command.end(), liveMemory.begin(), liveMemory.end());
    add({"--frame-bytes", "65536", "--stamp", "off", "--pace", "flood", "--camera", kFloodCamera});
    const std::vector<std::string> scenes = RecordingSceneDevices();
    command.insert(command.end(), scenes.begin(), scenes.end());
    return command;
}

/// Has the library logged in for as long as it lives.
struct Library : LoggedIn {
    Library() : LoggedIn(kFloodCamera) {}
};

double ProcessorSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

double ResidentKiB()
{
    double pages = 0;
    std::ifstream("/proc/self/statm") >> pages >> pages;
    return pages * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024;
}

/// Lets one window pass, and returns the percentage of a core that the process used in it.
double WatchLoad()
{
    const double before = ProcessorSeconds();
    std::this_thread::sleep_for(kWindow);
    return (ProcessorSeconds() - before) * 100 / kWindow.count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void MeasureIdle(Table& table)
{
    const Library library;
    table.AtMost("logged in and idle", WatchLoad(), 1, "% of a core");
}

void MeasureFirstFrame(Table& table)
{
    const Library library;
    for (const char* route : {"lan", "relay"}) {
        for (const bool hasSession : {false, true}) {
            std::vector<double> times;
            for (int n = 0; n < kFirstFrameTrials; ++n)
                times.push_back(LiveStream(DeviceId(route, n), 0).Start());
            table.AtMost(Format("first frame, %s, %s a session (median)", route, hasSession ? "with" : "without"),
                         Median(times), hasSession ? 20 : 100, "ms");
        }
    }
}

Endpoint LocalAddressOf(const std::string& deviceId)
{
    struct Query {
        std::string deviceId;
        std::promise<Endpoint> found;
    };
    const auto onDevices = [](__tagNewP2PDeviceParamList* list, void* user) {
        const std::unique_ptr<Query> query(static_cast<Query*>(user));
        for (int n = 0; list && n < list->nCount; ++n)
            if (const P2PLocalDevice& device = list->pItems[n]; query->deviceId == device.szSerialNum)
                query->found.set_value(
                    {MsIPv4StrToInt(device.szLocalIp), static_cast<std::uint16_t>(device.nLocalPort)});
        return 0;
    };
    auto query = std::make_unique<Query>(Query{deviceId, {}});
    std::future<Endpoint> found = query->found.get_future();
    if (VantriProAccess().P2PSearchDevice(onDevices, query.release()) != 0)
        throw std::runtime_error("the device search did not start");
    return found.get();
}

void MeasureThroughput(Table& table)
{
    const Library library;
    const double bare = ReadBarely(kFloodCamera, LocalAddressOf(kFloodCamera), kWindow);

    LiveStream stream(kFloodCamera, 0);
    stream.Start();
    const std::uint64_t before = stream.Bytes();
    std::this_thread::sleep_for(kWindow);
    const double delivered = static_cast<double>(stream.Bytes() - before) / kWindow.count();

    table.Report("one local stream of 64 KiB frames, bare read loop", bare / 1e6, "MB/s");
    table.Report("one local stream of 64 KiB frames, library", delivered / 1e6, "MB/s");
    table.AtLeast("  library against bare read loop", delivered / bare, 0.25, "times");
}

struct Load {
    double corePercent;
    double residentKiB;
    double delayMs;
    double framesLost;
    double mbitEach;
    double uninitMs;
};

/// Runs that many streams for one window, and ends with Uninit while they run.
Load RunStreams(int count)
{
    DelayHistogram delays;
    std::deque<LiveStream> streams;
    auto library = std::make_unique<Library>();
    const double residentBefore = ResidentKiB();

    for (int n = 0; n < count; ++n)
        streams.emplace_back(DeviceId("NVR", n / kChannels), n % kChannels, &delays);
    std::vector<std::future<double>> starts;
    for (LiveStream& stream : streams) {
        starts.push_back(std::async(std::launch::async, &LiveStream::Start, &stream));
        // Real cameras are not in step with each other.
        std::this_thread::sleep_for(40000us / count);
    }
    for (auto& start : starts)
        start.get();

    Load load{};
    delays.Clear();
    const double bytesBefore = Total(streams, &LiveStream::Bytes);
    load.corePercent = WatchLoad();
    load.mbitEach = (Total(streams, &LiveStream::Bytes) - bytesBefore) * 8e-6 / kWindow.count() / count;
    load.delayMs = delays.QuantileMs(0.99);
    load.framesLost = Total(streams, &LiveStream::Lost);
    load.residentKiB = ResidentKiB() - residentBefore;

    const std::int64_t beganUs = MonotonicUs();
    library.reset();
    load.uninitMs = static_cast<double>(MonotonicUs() - beganUs) / 1000;
    return load;
}

void MeasureManyStreams(Table& table)
{
    // A stream that has stalled shows no gap in its time stamps, but it shows in the rate.
    const auto reportDelivery = [&](const Load& load, int count) {
        table.AtMost(Format("%d streams of 4 Mbit/s: frames lost", count), load.framesLost, 0, "");
        table.AtLeast("  delivered on each", load.mbitEach, 3.95, "Mbit/s");
    };

    const Load middle = RunStreams(64);
    reportDelivery(middle, 64);
    table.AtMost("  processor", middle.corePercent, 25, "% of a core");
    table.AtMost("  resident memory for each", middle.residentKiB / 64, 1024, "KiB");
    table.AtMost("  delay from the device's send to the callback, 99th percentile", middle.delayMs, 5, "ms");
    table.AtMost("  Uninit while they run", middle.uninitMs, 500, "ms");

    const Load few = RunStreams(16);
    const Load many = RunStreams(256);
    reportDelivery(many, 256);
    table.Report("  processor", many.corePercent, "% of a core");
    table.AtMost("  processor for each, against 16 streams", many.corePercent / 256 / (few.corePercent / 16), 1.5,
                 "times");
}

void MeasureRecordings(Table& table)
{
    const Library library;
    for (const RecordingScene& scene : RecordingScenes()) {
        ResetPeakResident();
        const SceneOutcome outcome = RunRecordingScene(scene, 180s);
        table.AtMost(Format("%s: peak resident memory", scene.name), PeakResidentMiB(), scene.goalMiB, "MiB");
        table.AtLeast("  streams with every frame whole and in order, then their end", outcome.whole, outcome.streams,
                      "");
        if (!outcome.fault.empty())
            std::fprintf(stderr, "%s: %s\n", scene.name, outcome.fault.c_str());
    }
}

void MeasureReliableUdp(Table& table)
{
    for (const SctGoodputRow& row : MeasureSctGoodput()) {
        const std::string figure = "goodput of " + row.name;
        row.target > 0 ? table.AtLeast(figure, row.mbitPerSecond, row.target, "Mbit/s")
                       : table.Report(figure, row.mbitPerSecond, "Mbit/s");
    }
}

// The streams come first, while the heap has no freed memory that would hide what they need.
const std::pair<std::string, void (*)(Table&)> kGroups[] = {
    {"live-memory", MeasureLiveMemory}, {"streams", MeasureManyStreams}, {"first-frame", MeasureFirstFrame},
    {"throughput", MeasureThroughput},  {"idle", MeasureIdle},           {"udp", MeasureReliableUdp},
    {"recordings", MeasureRecordings},
};

void Run(const std::vector<std::string>& chosen)
{
    Table table;
    const auto readyFile = std::filesystem::temp_directory_path() / Format("quorva-bench-%d", getpid());
    // A simulator that gave its heap back after every frame would be a slow source, which flatters every reader.
    SetEnv("MALLOC_TRIM_THRESHOLD_", std::to_string(256 << 20));
    SetEnv("MALLOC_MMAP_THRESHOLD_", std::to_string(16 << 20));
    const ChildProcess simulator(SimulatorCommand(readyFile));
    if (!WaitFor([&] { return std::filesystem::remove(readyFile); }))
        throw std::runtime_error("the simulator did not start");

    for (const auto& [name, measure] : kGroups)
        if (chosen.empty() || std::count(chosen.begin(), chosen.end(), name) > 0)
            measure(table);
}

bool IsGroup(const std::string& name)
{
    return std::any_of(std::begin(kGroups), std::end(kGroups), [&](const auto& group) { return group.first == name; });
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> chosen(argv + 1, argv + argc);
    if (!std::all_of(chosen.begin(), chosen.end(), IsGroup)) {
        std::fputs("Usage: scripts/bench [live-memory|streams|first-frame|throughput|idle|udp|recordings]...\n",
                   stderr);
        return 2;
    }

    IsolateProcess();
    try {
        Run(chosen);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "The benchmark failed: %s\n", error.what());
        return 1;
    }
}

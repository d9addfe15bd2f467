// A Windows host that runs one of the recording scenes against the DLL and watches the process's committed memory
// while it runs. It succeeds when every stream brought every frame, whole and in order, and then its end, and the
// committed memory stayed within the scene's goal.
#include "RecordingScenes.h"

#include <P2PQuorvaSdk/VantriProAccess.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace netaccess_p2pquorvasdk;
using namespace std::chrono_literals;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

/// The larger of what the system counts as the peak and what the samples saw: Wine reports no peak of its own.
double CommittedMiB(bool peak)
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return 0;
    const double now = static_cast<double>(std::max(counters.PrivateUsage, counters.PagefileUsage)) / kMiB;
    return peak ? std::max(now, static_cast<double>(counters.PeakPagefileUsage) / kMiB) : now;
}

/// Samples the committed memory while it lives.
class Watch {
public:
    Watch() : m_thread([this] { Run(); }) {}
    ~Watch()
    {
        m_bDone = true;
        m_thread.join();
    }

    double PeakMiB() const { return m_peakMiB; }

private:
    void Run()
    {
        while (!m_bDone) {
            m_peakMiB = std::max<double>(m_peakMiB, CommittedMiB(true));
            std::this_thread::sleep_for(10ms);
        }
    }

    std::atomic<bool> m_bDone{false};
    std::atomic<double> m_peakMiB{0};
    std::thread m_thread;
};

int RunScene(const RecordingScene& scene)
{
    if (VantriProAccess::Init() != 0) {
        VantriProAccess::Uninit();
        std::fputs("the login did not start\n", stderr);
        return 1;
    }
    const double beforeMiB = CommittedMiB(false);
    SceneOutcome outcome;
    double peakMiB = 0;
    {
        const Watch watch;
        outcome = RunRecordingScene(scene, 240s);
        peakMiB = watch.PeakMiB();
    }
    VantriProAccess::Uninit();

    std::printf("%s: committed memory %.0f MiB before, %.0f MiB at the peak (goal: under %.0f MiB); "
                "%d of %d streams whole and in order, then ended\n",
                scene.name, beforeMiB, peakMiB, scene.goalMiB, outcome.whole, outcome.streams);
    if (!outcome.fault.empty())
        std::printf("first fault: %s\n", outcome.fault.c_str());
    return outcome.whole == outcome.streams && peakMiB < scene.goalMiB ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<RecordingScene>& scenes = RecordingScenes();
    const std::string what = argc == 2 ? argv[1] : "";
    if (what == "--simulator-options") {
        for (const std::string& option : RecordingSceneDevices())
            std::printf("%s\n", option.c_str());
        return 0;
    }
    const int scene = std::atoi(what.c_str());
    if (what.empty() || scene < 0 || static_cast<std::size_t>(scene) >= scenes.size()) {
        std::fprintf(stderr, "Usage: recording_scene_host --simulator-options | SCENE (0 to %zu)\n", scenes.size() - 1);
        return 2;
    }
    return RunScene(scenes[static_cast<std::size_t>(scene)]);
}

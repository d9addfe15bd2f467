#include "RecordingScenes.h"

#include "peers/Footage.h"

#include <P2PQuorvaSdk/VantriProAccess.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

using namespace netaccess_p2pquorvasdk;
using namespace std::chrono_literals;

namespace {

constexpr int kFrameRate = 25;
constexpr std::uint32_t kEpochSeconds = peers::kEpochMs / 1000;

/// One playback or download, and what its callbacks have seen.
class SceneStream {
public:
    SceneStream(const RecordingScene& scene, int channel, const std::string& picture, std::mutex& mutex,
                std::condition_variable& changed)
        : m_scene(scene), m_picture(picture), m_mutex(mutex), m_changed(changed)
    {
        std::snprintf(m_play.szDeviceId, sizeof m_play.szDeviceId, "%s", scene.deviceId);
        std::snprintf(m_play.szUserName, sizeof m_play.szUserName, "admin");
        std::snprintf(m_play.szPassword, sizeof m_play.szPassword, "s3cret-pw");
        m_play.nChannel = channel;
        m_play.pUser = this;
        m_play.pfnData = [](__tagNewP2PDataParam* frame, void* self) {
            static_cast<SceneStream*>(self)->OnFrame(*frame);
            return 0;
        };
        m_play.pfnStatus = [](int* code, void* self) {
            static_cast<SceneStream*>(self)->OnStatus(*code);
            return 0;
        };
    }

    ~SceneStream() { m_scene.download ? m_access.DownloadStop() : m_access.PlaybackStop(); }

    int Start()
    {
        __tagNewP2pPlayBackParam range{};
        range.nFileType = kFileTypeAny;
        range.nStartTime = kEpochSeconds;
        range.nEndTime = kEpochSeconds + static_cast<std::uint32_t>(m_scene.seconds);
        return m_scene.download ? m_access.DownloadRecord(&m_play, &range) : m_access.PlaybackRecord(&m_play, &range);
    }

    /// Under the scene's mutex.
    bool HasEnded() const { return m_bEnded || !m_fault.empty(); }
    bool IsWhole() const { return m_bEnded && m_fault.empty(); }
    const std::string& Fault() const { return m_fault; }

private:
    int Expected() const { return m_scene.seconds * kFrameRate; }

    void OnFrame(const __tagNewP2PDataParam& frame)
    {
        if (m_nFrames == 0)
            std::this_thread::sleep_for(m_scene.slowFor);
        if (frame.nFlags & kFrameEndOfDownload)
            return End();
        // A download gives the whole time in milliseconds, a playback only what is left of the second.
        const std::uint64_t timeMs =
            m_scene.download ? frame.nTimeMs : std::uint64_t{frame.nTimeSec} * 1000 + frame.nTimeMs;
        const std::uint64_t expectedMs = peers::kEpochMs + std::uint64_t(m_nFrames) * 1000 / kFrameRate;
        if (timeMs != expectedMs)
            return Fail("frame " + std::to_string(m_nFrames) + " has the time of " +
                        std::to_string((static_cast<std::int64_t>(timeMs) - peers::kEpochMs) * kFrameRate / 1000));
        if (frame.nDataLen != m_picture.size() || std::memcmp(frame.pData, m_picture.data(), m_picture.size()) != 0)
            return Fail("frame " + std::to_string(m_nFrames) + " is not whole");
        ++m_nFrames;
    }

    void OnStatus(int code)
    {
        if (code == kStatusFileEnd)
            End();
        else if (code == kStatusStreamLost)
            Fail("the stream was reported lost");
    }

    void End()
    {
        if (m_nFrames != Expected())
            return Fail("the end came after " + std::to_string(m_nFrames) + " frames");
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnded = true;
        m_changed.notify_all();
    }

    void Fail(std::string fault)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fault.empty())
            m_fault = "channel " + std::to_string(m_play.nChannel) + ": " + fault;
        m_changed.notify_all();
    }

    const RecordingScene& m_scene;
    const std::string& m_picture;
    std::mutex& m_mutex;
    std::condition_variable& m_changed;
    VantriProAccess m_access;
    __tagNewP2PPlayParam m_play{};
    int m_nFrames = 0; ///< Only the stream's thread counts.
    bool m_bEnded = false;
    std::string m_fault;
};

} // namespace

const std::vector<RecordingScene>& RecordingScenes()
{
    static const std::vector<RecordingScene> scenes{
        {"4 playbacks of 300 frames of 1.5 MB, sent at once, a fast host", "SCENEPLAY1", 4, false, 1500000, 12, 0ms,
         256},
        {"16 playbacks of 200 KB frames at 25 fps", "SCENEPLAY2", 16, false, 200000, 20, 0ms, 256},
        {"3 downloads of 1.5 MB frames, host slow for 8 s", "SCENEDOWN1", 3, true, 1500000, 16, 8000ms, 256},
    };
    return scenes;
}

std::vector<std::string> RecordingSceneDevices()
{
    std::vector<std::string> options{"--route", "lan", "--pace", "real", "--stamp", "off"};
    for (const RecordingScene& scene : RecordingScenes()) {
        const std::initializer_list<std::string> device{"--channels",       std::to_string(scene.streams),
                                                        "--frame-bytes",    std::to_string(scene.frameBytes),
                                                        "--record-seconds", std::to_string(scene.seconds),
                                                        "--record-pace",    scene.download ? "window" : "all",
                                                        "--recorder",       scene.deviceId};
        options.insert(options.end(), device);
    }
    return options;
}

SceneOutcome RunRecordingScene(const RecordingScene& scene, std::chrono::seconds limit)
{
    // The simulator shows one picture over and over.
    const std::string picture = peers::Pattern(0, scene.frameBytes);
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<SceneStream> streams;

    SceneOutcome outcome;
    outcome.streams = scene.streams;
    __tagNewP2PPlayParam device{};
    std::snprintf(device.szDeviceId, sizeof device.szDeviceId, "%s", scene.deviceId);
    std::snprintf(device.szUserName, sizeof device.szUserName, "admin");
    std::snprintf(device.szPassword, sizeof device.szPassword, "s3cret-pw");
    if (VantriProAccess().GetSessionStatus(&device) != kSessionOk) {
        outcome.fault = "the device could not be reached";
        return outcome;
    }
    for (int channel = 0; channel < scene.streams; ++channel) {
        if (streams.emplace_back(scene, channel, picture, mutex, changed).Start() != 0) {
            outcome.fault = "channel " + std::to_string(channel) + " did not start";
            return outcome;
        }
    }

    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, limit, [&] {
        for (const SceneStream& stream : streams)
            if (!stream.HasEnded())
                return false;
        return true;
    });
    for (const SceneStream& stream : streams) {
        outcome.whole += stream.IsWhole() ? 1 : 0;
        if (outcome.fault.empty())
            outcome.fault = stream.HasEnded() ? stream.Fault() : "a stream had not ended in time";
    }
    lock.unlock();
    return outcome;
}

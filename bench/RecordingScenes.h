// Playbacks and downloads of large frames as a host runs them, for what they cost in memory. The benchmark and the
// Windows suite both run them against the simulated cloud in a process of its own, and each measures the memory in
// its own way. Its functions are for one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct RecordingScene {
    const char* name;
    const char* deviceId;
    int streams; ///< One on each channel from 0.
    bool download;
    std::size_t frameBytes;
    /// Each stream takes the recording's first that many seconds, 25 frames a second.
    int seconds;
    /// The host's callback holds each stream up this long at its first frame.
    std::chrono::milliseconds slowFor;
    double goalMiB;
};

/// The scenes, in the order in which they are run.
const std::vector<RecordingScene>& RecordingScenes();

/// The simulator's options that add the scenes' devices.
std::vector<std::string> RecordingSceneDevices();

struct SceneOutcome {
    int streams = 0;
    /// Streams that brought every frame, whole and in order, and then their end.
    int whole = 0;
    /// The first fault seen, or empty.
    std::string fault;
};

/// Runs the scene on a library that has been started, until every stream has ended or the time is up.
SceneOutcome RunRecordingScene(const RecordingScene& scene, std::chrono::seconds limit);

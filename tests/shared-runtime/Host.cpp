// A host built as most MinGW-built Windows programs are shipped: against the compiler's shared runtime, which is in
// the process before the library. Its device answers the first live request with bytes that the library cannot
// decode. The library has to refuse them and carry on: the host starts the video once more and watches it play.
//
// Built twice: as a program linked to the library, and as a plug-in with the same routine that a program loads later.
#include <P2PQuorvaSdk/VantriProAccess.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace netaccess_p2pquorvasdk;
using namespace std::chrono_literals;

namespace {

constexpr int kFramesToSee = 25;

/// Counts the video frames of a stream.
class Viewer {
public:
    __tagNewP2PPlayParam Watch(__tagNewP2PPlayParam play)
    {
        play.pUser = this;
        play.pfnData = [](__tagNewP2PDataParam* frame, void* user) {
            static_cast<Viewer*>(user)->Take(*frame);
            return 0;
        };
        return play;
    }

    bool AwaitFrames(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_seen.wait_for(lock, 30s, [&] { return m_nFrames >= count; });
    }

private:
    void Take(const __tagNewP2PDataParam& frame)
    {
        if ((frame.nFlags & kFrameMediaMask) != kFrameVideo)
            return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nFrames;
        m_seen.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_seen;
    int m_nFrames = 0;
};

int Play(const __tagNewP2PPlayParam& device)
{
    VantriProAccess access;
    const int status = access.GetSessionStatus(const_cast<__tagNewP2PPlayParam*>(&device));
    if (status != kSessionOk) {
        std::fprintf(stderr, "the device cannot be reached, status %d\n", status);
        return 1;
    }

    // Answered with the bytes that do not decode. The request then waits to be stopped.
    Viewer refused;
    __tagNewP2PPlayParam first = refused.Watch(device);
    std::fprintf(stderr, "the first start returned %d\n", access.P2PStartVideo(&first));
    std::this_thread::sleep_for(500ms);
    access.P2PStopVideo();

    Viewer viewer;
    __tagNewP2PPlayParam second = viewer.Watch(device);
    if (access.P2PStartVideo(&second) != 0) {
        std::fputs("the second start failed\n", stderr);
        return 1;
    }
    const bool playing = viewer.AwaitFrames(kFramesToSee);
    access.P2PStopVideo();
    if (!playing) {
        std::fputs("no video came after the second start\n", stderr);
        return 1;
    }
    std::fprintf(stderr, "%d frames after the second start\n", kFramesToSee);
    return 0;
}

} // namespace

#ifdef SHARED_RUNTIME_PLUGIN
#define HOST_ROUTINE extern "C" __declspec(dllexport)
#else
#define HOST_ROUTINE static
#endif

/// Runs the library for one play of the camera with this id and password. 0 when it played.
HOST_ROUTINE int RunHost(const char* deviceId, const char* password)
{
    __tagNewP2PPlayParam device{};
    std::snprintf(device.szDeviceId, sizeof device.szDeviceId, "%s", deviceId);
    std::snprintf(device.szUserName, sizeof device.szUserName, "admin");
    std::snprintf(device.szPassword, sizeof device.szPassword, "%s", password);

    if (VantriProAccess::Init() != 0) {
        VantriProAccess::Uninit();
        std::fputs("the login did not start\n", stderr);
        return 1;
    }
    const int result = Play(device);
    VantriProAccess::Uninit();
    return result;
}

#ifndef SHARED_RUNTIME_PLUGIN
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: shared_runtime_host DEVICE_ID PASSWORD\n", stderr);
        return 2;
    }
    if (GetModuleHandleA("libgcc_s_dw2-1.dll") == nullptr) {
        std::fputs("the compiler's shared runtime is not in the process\n", stderr);
        return 2;
    }
    return RunHost(argv[1], argv[2]);
}
#endif

// The shared library as a host's process sees it: loaded at run time, unloaded, or still running at the exit.
#include "peers/Cloud.h"
#include "plugin/Plugin.h"
#include "support/Process.h"
#include "support/SharedLibrary.h"

#include <gmock/gmock.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
/// The leak checker guesses where a loaded library's thread-local data lies, and crashes when it guesses wrong.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

namespace {

/// Has the library loaded and showing a camera's video.
class Viewer {
public:
    explicit Viewer(const peers::DeviceOptions& camera)
    {
        __tagNewP2PPlayParam play{};
        camera.id.copy(play.szDeviceId, sizeof play.szDeviceId - 1);
        camera.userName.copy(play.szUserName, sizeof play.szUserName - 1);
        camera.password.copy(play.szPassword, sizeof play.szPassword - 1);
        play.pUser = &m_nFrames;
        play.pfnData = [](__tagNewP2PDataParam*, void* frames) { return ++*static_cast<std::atomic<int>*>(frames); };
        play.pfnStatus = [](int*, void*) { return 0; }; // with it the stream has a watchdog thread

        if (m_plugin.init() != 0 || m_plugin.startVideo(&play) != 0 || !WaitFor([&] { return m_nFrames > 0; })) {
            m_plugin.uninit();
            throw std::runtime_error("no video");
        }
    }

    ~Viewer() { m_plugin.uninit(); }

private:
    SharedLibrary m_library{PLUGIN_PATH};
    Plugin m_plugin = *reinterpret_cast<Plugin* (*)()>(m_library.Find("GetPlugin"))();
    std::atomic<int> m_nFrames{0};
};

TEST(LoadingTest, TheLibraryCanBeLoadedUsedAndUnloadedOverAndOver)
{
    peers::Cloud cloud;
    const peers::Device& camera = cloud.AddDevice(peers::Camera());
    const ProcessResources before = CountResources();

    for (int round = 0; round < 5; ++round) {
        {
            const Viewer viewer(camera.Options());
            ASSERT_TRUE(SharedLibrary::IsLoaded(LIBRARY_FILE_NAME));
        }
        ASSERT_FALSE(SharedLibrary::IsLoaded(LIBRARY_FILE_NAME));
        ASSERT_TRUE(WaitFor([&] { return CountResources() == before; })) << "round " << round;
    }
    EXPECT_THAT(cloud.Complaints(), testing::IsEmpty());
}

TEST(LoadingTest, AHostMayExitInTheMiddleOfAStream)
{
    const auto playAndExit = [] {
        peers::Cloud cloud;
        const Viewer viewer(cloud.AddDevice(peers::Camera()).Options());
        // On the peers' own thread, so that only the library's threads are at work while the process ends.
        cloud.Run([] { std::exit(7); });
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playAndExit(), testing::ExitedWithCode(7), "");
}

} // namespace

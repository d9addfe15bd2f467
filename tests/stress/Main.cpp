// Random exports from several threads and from callbacks, against a cloud that drops links, resets sessions, delays and
// refuses, while time runs fast. It fails on a hang, on a late callback, on a breach of protocol, and when the library
// does not recover afterwards. Most useful in the asan and tsan builds.
//
//     quorva_stress [SECONDS [SEED]] >/dev/null
//
// The seed fixes each thread's choices, though not how the threads interleave.

#include "peers/Cloud.h"
#include "peers/DeviceNat.h"
#include "peers/MappingServer.h"
#include "platform/Random.h"
#include "platform/Socket.h"
#include "sdk/HostRecords.h"
#include "stress/RandomHost.h"
#include "support/Isolation.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <future>

using namespace netaccess_p2pquorvasdk;

namespace {

constexpr auto kRound = 2s;

/// In real time. Every wait of the library ends within a fraction of this, since its clock is being skipped ahead.
constexpr auto kHang = 60s;

constexpr std::uint32_t kRequests[] = {peers::kBuildSession, peers::kStreamInfo,  peers::kPlayLive,
                                       peers::kPlayAudio,    peers::kJoinRelay,   peers::kSearchRecords,
                                       peers::kPlayRecord,   peers::kPauseRecord, peers::kResumeRecord,
                                       peers::kGetParam,     peers::kOpenTalk,    peers::kOpenRecorderTalk};

void LetRealTimePass(std::chrono::milliseconds duration)
{
    static_cast<void>(WaitFor([] { return false; }, duration));
}

class Stress {
public:
    explicit Stress(std::uint32_t seed) : m_nSeed(seed), m_dice(seed)
    {
        m_cloud.KeepRecords(false);
        m_cloud.Add<peers::MappingServer>();
        std::vector<peers::DeviceOptions> options = {peers::Recorder("lan", 8), peers::Recorder("relayed", 8),
                                                     peers::Recorder("punched", 8), peers::Camera()};
        options[0].discoverable = true;
        for (peers::DeviceOptions& device : options) {
            device.footage.videoBytes = 200;
            device.recordings = {{peers::kEpochMs, peers::kEpochMs + 2000, 1},
                                 {peers::kEpochMs + 2000, peers::kEpochMs + 5000, 2},
                                 {peers::kEpochMs + 5000, peers::kEpochMs + 60000, 1}};
            m_devices.push_back(&m_cloud.AddDevice(device));
        }
        m_cloud.Add<peers::DeviceNat>(*m_devices[2]);
        m_pHost = std::make_unique<RandomHost>(options, m_dice.NewSeed());
    }

    /// Sometimes leaves the library running for the next round. Uninit finds the streams, and their callbacks, at work.
    void RunRound(bool last)
    {
        Await("Init", [] { VantriProAccess::Init(); });
        std::atomic<bool> over{false};
        std::vector<std::future<void>> threads;
        for (int thread = 0; thread < RandomHost::kThreads; ++thread) {
            threads.push_back(std::async(std::launch::async, [&, thread, dice = Dice(m_dice.NewSeed())]() mutable {
                while (!over)
                    m_pHost->Act(thread, dice);
            }));
        }
        static_cast<void>(WaitFor([this] { return Disturb(), false; }, kRound));
        over = true;
        for (const auto& thread : threads)
            Await("an export", thread);
        Heal();
        if (last || m_dice.OneIn(2)) {
            CheckRecovery();
            Await("Uninit", [] { VantriProAccess::Uninit(); });
        }
        if (!m_cloud.Complaints().empty())
            Fail("the peers have complained");
    }

    const RandomHost& Host() const { return *m_pHost; }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        std::fprintf(stderr, "FAILED with seed %" PRIu32 ": %s\n", m_nSeed, what.c_str());
        std::abort();
    }

    void Await(const std::string& what, const std::future<void>& call) const
    {
        const auto done = [&] {
            SkipTime(20ms);
            return call.wait_for(0s) == std::future_status::ready;
        };
        if (!WaitFor(done, kHang))
            Fail(what + " hangs");
    }

    void Await(const std::string& what, const std::function<void()>& call) const
    {
        Await(what, std::async(std::launch::async, call));
    }

    /// Runs about once a millisecond.
    void Disturb()
    {
        const bool longSkip = m_dice.OneIn(500);
        if (longSkip)
            m_pHost->NoteLongSkip();
        SkipTime(std::chrono::milliseconds(longSkip ? 16000 : m_dice.Below(80)));
        if (longSkip)
            m_pHost->NoteLongSkip();
        if (m_dice.OneIn(100))
            Heal();
        if (!m_dice.OneIn(15))
            return;

        peers::Device& device = *m_dice.Pick(m_devices);
        const int channel = m_dice.Below(device.Options().channels);
        const std::chrono::milliseconds delay(m_dice.Below(3000));
        peers::TcpPeer* const servers[] = {&m_cloud.gateway, &m_cloud.region, &m_cloud.relay, &device.Lan()};
        peers::TcpPeer& server = *m_dice.Pick(servers);
        const std::function<void()> faults[] = {
            [&] { m_dice.OneIn(2) ? server.HangUp() : server.Abort(); },
            [&] { server.Refuse(); },
            [&] { server.Delay(delay); },
            [&] { m_cloud.gateway.ReportReset(device.LoginId()); },
            [&] { device.ForgetSessions(); },
            [&] { device.Ignore(m_dice.Pick(kRequests)); },
            [&] { device.Refuse(m_dice.Pick(kRequests), 1 + m_dice.Below(9)); },
            [&] { device.HangUpMedia(channel); },
            [&] { device.AbortMedia(channel); },
            [&] { device.StallMedia(); },
            [&] { device.DelayMedia(delay); },
            [&] { device.Push(peers::kFileEnd, peers::FileEnd(channel, false)); },
        };
        m_dice.Pick(faults)();
    }

    void Heal()
    {
        std::vector<peers::TcpPeer*> servers = {&m_cloud.gateway, &m_cloud.region, &m_cloud.relay};
        for (peers::Device* device : m_devices) {
            servers.push_back(&device->Lan());
            device->StallMedia(false);
            device->DelayMedia(0ms);
            for (const std::uint32_t request : kRequests)
                device->On(request, nullptr);
        }
        for (peers::TcpPeer* server : servers) {
            server->Refuse(false);
            server->Delay(0ms);
        }
    }

    /// Whatever has happened, every device must be within reach again. The channel is one that the host never takes.
    void CheckRecovery()
    {
        for (const peers::Device* device : m_devices) {
            PlayParam play{};
            SetText(play.szDeviceId, device->Id());
            SetText(play.szUserName, device->Options().userName);
            SetText(play.szPassword, device->Options().password);
            play.nChannel = 100;
            const auto answers = [&] { return VantriProAccess().GetSessionStatus(&play) == kSessionStreamInfoFailed; };
            Await("the recovery of " + device->Id(), [&] {
                while (!answers())
                    LetRealTimePass(1ms);
            });
        }
    }

    const std::uint32_t m_nSeed;
    Dice m_dice;
    peers::Cloud m_cloud;
    std::vector<peers::Device*> m_devices;
    std::unique_ptr<RandomHost> m_pHost;
};

} // namespace

int main(int argc, char** argv)
{
    IsolateProcess();
    const SocketLibraryUse sockets;
    const std::chrono::seconds duration(argc > 1 ? std::atoi(argv[1]) : 6);
    const auto seed = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : RandomU32();
    std::fprintf(stderr, "seed %" PRIu32 "\n", seed);

    Stress stress(seed);
    for (auto left = duration; left > 0s; left -= kRound)
        stress.RunRound(left <= kRound);
    std::fprintf(stderr, "%" PRIu64 " calls, %" PRIu64 " callbacks\n", stress.Host().Calls(),
                 stress.Host().Callbacks());
    std::fputs("longest blocks, in ms:", stderr);
    for (const auto& [name, ms] : stress.Host().LongestBlocks())
        std::fprintf(stderr, " %s %lld", name.c_str(), static_cast<long long>(ms));
    std::fputs("\n", stderr);
    return EXIT_SUCCESS;
}

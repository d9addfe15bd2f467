#include "stress/RandomHost.h"

#include "platform/Clock.h"
#include "platform/P2pSessionMgr.h"
#include "sdk/HostRecords.h"

#include <cstdio>
#include <cstdlib>

using namespace netaccess_p2pquorvasdk;

namespace {

constexpr auto kEpoch = static_cast<std::uint32_t>(peers::kEpochMs / 1000);

// The longest blocks that the header states. The clock runs here many times faster than real time, so the moment that
// "ClientCore" takes to come round, which every bound leaves out, counts for seconds: that much more is allowed. A call
// that only waits for that moment is measured but not judged, and nor is a stop, which also waits for a callback in
// progress, and the callbacks here make calls of their own.
constexpr std::int64_t kConnectsMs = 15000;
constexpr std::int64_t kLiveMs = 15200;
constexpr std::int64_t kControlMs = 9000;
constexpr std::int64_t kStatusMs = 30000;
constexpr std::int64_t kUnjudged = -1;
constexpr std::int64_t kLateWakeMs = 3000;

/// Reads all that a callback was handed, for the sanitizers to check.
template <class Record>
std::string BytesOf(const Record* record)
{
    return record ? std::string(reinterpret_cast<const char*>(record), sizeof(*record)) : std::string();
}

std::string BytesOf(const DataParam* frame)
{
    return {frame->pData, frame->pData + frame->nDataLen};
}

} // namespace

RandomHost::RandomHost(std::vector<peers::DeviceOptions> devices, std::uint32_t seed)
    : m_devices(std::move(devices)), m_nNextSeed(seed)
{
}

void RandomHost::Time(const Bounded& bounded)
{
    const std::uint64_t skips = m_nLongSkips.load();
    const std::int64_t began = MonotonicMs();
    bounded.call();
    const std::int64_t took = MonotonicMs() - began;
    if (skips % 2 != 0 || m_nLongSkips.load() != skips)
        return;
    if (bounded.boundMs != kUnjudged && took > bounded.boundMs + kLateWakeMs) {
        std::fprintf(stderr, "%s blocked for %lld ms, longer than its %lld ms\n", bounded.name,
                     static_cast<long long>(took), static_cast<long long>(bounded.boundMs));
        std::abort();
    }
    const std::lock_guard<std::mutex> lock(m_blocksMutex);
    std::int64_t& longest = m_longestBlocks[bounded.name];
    longest = std::max(longest, took);
}

std::map<std::string, std::int64_t> RandomHost::LongestBlocks() const
{
    const std::lock_guard<std::mutex> lock(m_blocksMutex);
    return m_longestBlocks;
}

template <class Record>
int RandomHost::OnCallback(Record* record, void* user)
{
    RandomHost* const host = static_cast<User*>(user)->host;
    if (host) {
        // Relaxed, here and below, so that the counting does not hide a race by ordering the threads.
        const std::uint32_t seed = host->m_nNextSeed.fetch_add(1, std::memory_order_relaxed);
        if (seed % (std::is_same_v<Record, DataParam> ? 97 : 3) == 0) {
            Dice dice(seed);
            host->CallAnything(dice);
        }
        host->m_nCallbacks.fetch_add(1, std::memory_order_relaxed);
    }
    if (!host || static_cast<User*>(user)->host != host) {
        std::fputs("a callback ran after its stream's stop had returned\n", stderr);
        std::abort();
    }
    return static_cast<int>(BytesOf(record).size());
}

void RandomHost::Act(int thread, Dice& dice)
{
    if (!dice.OneIn(8)) {
        CallAnything(dice);
        return;
    }
    OwnedWindow& window = dice.Pick(m_owned[thread]);
    Time({"P2PStopVideo", kUnjudged, [&] { return window.access.P2PStopVideo(); }});
    Time({"PlaybackStop", kUnjudged, [&] { return window.access.PlaybackStop(); }});
    Time({"StopIntercom", kUnjudged, [&] { return window.access.StopIntercom(); }});
    window.user = std::make_unique<User>();
    window.user->host = this;
    Start(window.access, *window.user, dice);
}

RandomHost::Access& RandomHost::AnyWindow(Dice& dice)
{
    return dice.OneIn(3) ? dice.Pick(m_shared) : dice.Pick(dice.Pick(m_owned)).access;
}

PlayParam RandomHost::AnyRecord(Dice& dice, User& user) const
{
    const peers::DeviceOptions& device = dice.Pick(m_devices);
    PlayParam play{};
    SetText(play.szDeviceId, dice.OneIn(30) ? "unknown" : device.id);
    SetText(play.szUserName, device.userName);
    SetText(play.szPassword, dice.OneIn(30) ? "wrong" : device.password);
    play.nChannel = dice.OneIn(30) ? device.channels : dice.Below(device.channels);
    play.pfnData = play.pfnIntercomAudio = OnCallback<DataParam>;
    play.pfnStatus = dice.OneIn(8) ? nullptr : OnCallback<int>;
    play.pUser = &user;
    return play;
}

void RandomHost::CallAnything(Dice& dice)
{
    const int choice = dice.Below(10);
    if (choice == 0) {
        // Others may start it anew in between, so this stop is no more than good manners.
        Access& access = dice.Pick(m_shared);
        access.P2PStopVideo();
        access.DownloadStop();
        Start(access, m_lastingUser, dice);
    } else if (choice < 4) {
        Ask(dice);
    } else {
        Control(AnyWindow(dice), dice);
    }
    m_nCalls.fetch_add(1, std::memory_order_relaxed);
}

void RandomHost::Start(Access& access, User& user, Dice& dice)
{
    PlayParam play = AnyRecord(dice, user);
    __tagNewP2pPlayBackParam range{};
    range.nStartTime = kEpoch + dice.Below(40);
    range.nEndTime = range.nStartTime + 1 + dice.Below(60);
    std::vector<P2PKvRecord> records;
    for (const peers::Recording& recording : m_devices.front().recordings) {
        records.push_back({{},
                           recording.fileType,
                           static_cast<std::uint32_t>(recording.startMs / 1000),
                           static_cast<std::uint32_t>(recording.endMs / 1000),
                           {}});
    }
    __tagKvRecordParam list{{}, static_cast<std::int32_t>(records.size()), records.data(), {}};

    const Bounded starts[] = {
        {"P2PStartVideo", kLiveMs, [&] { return access.P2PStartVideo(&play); }},
        {"P2PStartVideo", kLiveMs, [&] { return access.P2PStartVideo(&play); }},
        {"PlaybackRecord", kConnectsMs, [&] { return access.PlaybackRecord(&play, &range); }},
        {"PlaybackRecord list", kConnectsMs, [&] { return access.PlaybackRecord(&play, &range, &list); }},
        {"DownloadRecord", kConnectsMs, [&] { return access.DownloadRecord(&play, &range); }},
        {"StartIntercom", kConnectsMs, [&] { return access.StartIntercom(&play, nullptr); }},
    };
    Time(dice.Pick(starts));
}

void RandomHost::Control(Access& access, Dice& dice)
{
    __tagNewP2pPtzParam ptz{dice.Below(3), dice.Below(22)};
    std::string samples(dice.Below(12000), 'a');
    DataParam audio{};
    audio.pData = samples.data();
    audio.nDataLen = static_cast<std::uint32_t>(samples.size());

    const Bounded controls[] = {
        {"P2PStopVideo", kUnjudged, [&] { return access.P2PStopVideo(); }},
        {"PlaybackStop", kUnjudged, [&] { return access.PlaybackStop(); }},
        {"StopIntercom", kUnjudged, [&] { return access.StopIntercom(); }},
        {"P2POpenAudio", kUnjudged, [&] { return access.P2POpenAudio(); }},
        {"P2PCloseAudio", kUnjudged, [&] { return access.P2PCloseAudio(); }},
        {"OpenAudio", kConnectsMs, [&] { return access.OpenAudio(); }},
        {"CloseAudio", kUnjudged, [&] { return access.CloseAudio(); }},
        {"P2PCtrlPTZ", kUnjudged, [&] { return access.P2PCtrlPTZ(&ptz); }},
        {"StartTalk", kUnjudged, [&] { return access.StartTalk(nullptr); }},
        {"InputTalkData", kUnjudged, [&] { return access.InputTalkData(&audio); }},
        {"StopTalk", kUnjudged, [&] { return access.StopTalk(); }},
        {"InputIntercomData", kUnjudged, [&] { return access.InputIntercomData(&audio); }},
        {"PlaybackPause", kUnjudged, [&] { return access.PlaybackPause(dice.Below(2)); }},
        {"PlaybackSeek", kControlMs, [&] { return access.PlaybackSeek(kEpoch + dice.Below(60)); }},
        {"PlaybackSpeed", kControlMs, [&] { return access.PlaybackSpeed(dice.Below(8) - 5); }},
        {"OneByOne", kUnjudged, [&] { return access.OneByOne(0); }},
    };
    Time(dice.Pick(controls));
}

void RandomHost::Ask(Dice& dice)
{
    Access access;
    void* const user = &m_lastingUser;
    PlayParam play = AnyRecord(dice, m_lastingUser);
    __tagNewP2pSearchRecordParam search{{}, play.nChannel, kEpoch, kEpoch + 100, 0, {}};
    __tagNewP2pSyncTimeParam time{};
    char name[] = "\"name\"";

    const Bounded requests[] = {
        {"P2PSearchDevice", kUnjudged,
         [&] { return access.P2PSearchDevice(OnCallback<__tagNewP2PDeviceParamList>, user); }},
        {"GetSessionStatus", kStatusMs, [&] { return access.GetSessionStatus(&play); }},
        {"P2PSearchRecord", kConnectsMs,
         [&] { return access.P2PSearchRecord(&play, &search, OnCallback<__tagNewP2pRecordParam>, user); }},
        {"GetChannelName", kConnectsMs,
         [&] { return access.GetChannelName(&play, OnCallback<__tagChannelInfo>, user); }},
        {"GetDeviceInfo", kConnectsMs, [&] { return access.GetDeviceInfo(&play, OnCallback<__tagDeviceInfo>, user); }},
        {"SetChannelName", kConnectsMs, [&] { return access.SetChannelName(&play, name); }},
        {"SetChannelFrameRate", kConnectsMs, [&] { return access.SetChannelFrameRate(&play, 0, dice.Below(30)); }},
        {"SyncTime", kConnectsMs, [&] { return access.SyncTime(&play, &time); }},
        {"P2PLogoutUserPlatform", kUnjudged,
         [&] {
             P2pSessionMgr::GetInstance()->SetDelSessDevID(dice.OneIn(8) ? TextOf(play.szDeviceId) : "");
             return access.P2PLogoutUserPlatform(&play);
         }},
    };
    Time(dice.Pick(requests));
}

#include "stress/RandomHost.h"

#include "platform/P2pSessionMgr.h"
#include "sdk/HostRecords.h"

#include <cstdio>
#include <cstdlib>

using namespace netaccess_p2pquorvasdk;

namespace {

constexpr auto kEpoch = static_cast<std::uint32_t>(peers::kEpochMs / 1000);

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
    window.access.P2PStopVideo();
    window.access.PlaybackStop();
    window.access.StopIntercom();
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

    const std::function<int()> starts[] = {
        [&] { return access.P2PStartVideo(&play); },
        [&] { return access.P2PStartVideo(&play); },
        [&] { return access.PlaybackRecord(&play, &range); },
        [&] { return access.PlaybackRecord(&play, &range, &list); },
        [&] { return access.DownloadRecord(&play, &range); },
        [&] { return access.StartIntercom(&play, nullptr); },
    };
    dice.Pick(starts)();
}

void RandomHost::Control(Access& access, Dice& dice)
{
    __tagNewP2pPtzParam ptz{dice.Below(3), dice.Below(22)};
    std::string samples(dice.Below(12000), 'a');
    DataParam audio{};
    audio.pData = samples.data();
    audio.nDataLen = static_cast<std::uint32_t>(samples.size());

    const std::function<int()> controls[] = {
        [&] { return access.P2PStopVideo(); },
        [&] { return access.PlaybackStop(); },
        [&] { return access.StopIntercom(); },
        [&] { return access.P2POpenAudio(); },
        [&] { return access.P2PCloseAudio(); },
        [&] { return access.OpenAudio(); },
        [&] { return access.CloseAudio(); },
        [&] { return access.P2PCtrlPTZ(&ptz); },
        [&] { return access.StartTalk(nullptr); },
        [&] { return access.InputTalkData(&audio); },
        [&] { return access.StopTalk(); },
        [&] { return access.InputIntercomData(&audio); },
        [&] { return access.PlaybackPause(dice.Below(2)); },
        [&] { return access.PlaybackSeek(kEpoch + dice.Below(60)); },
        [&] { return access.PlaybackSpeed(dice.Below(8) - 5); },
        [&] { return access.OneByOne(0); },
    };
    dice.Pick(controls)();
}

void RandomHost::Ask(Dice& dice)
{
    Access access;
    void* const user = &m_lastingUser;
    PlayParam play = AnyRecord(dice, m_lastingUser);
    __tagNewP2pSearchRecordParam search{{}, play.nChannel, kEpoch, kEpoch + 100, 0, {}};
    __tagNewP2pSyncTimeParam time{};
    char name[] = "\"name\"";

    const std::function<int()> requests[] = {
        [&] { return access.P2PSearchDevice(OnCallback<__tagNewP2PDeviceParamList>, user); },
        [&] { return access.GetSessionStatus(&play); },
        [&] { return access.P2PSearchRecord(&play, &search, OnCallback<__tagNewP2pRecordParam>, user); },
        [&] { return access.GetChannelName(&play, OnCallback<__tagChannelInfo>, user); },
        [&] { return access.GetDeviceInfo(&play, OnCallback<__tagDeviceInfo>, user); },
        [&] { return access.SetChannelName(&play, name); },
        [&] { return access.SetChannelFrameRate(&play, 0, dice.Below(30)); },
        [&] { return access.SyncTime(&play, &time); },
        [&] {
            P2pSessionMgr::GetInstance()->SetDelSessDevID(dice.OneIn(8) ? TextOf(play.szDeviceId) : "");
            return access.P2PLogoutUserPlatform(&play);
        },
    };
    dice.Pick(requests)();
}

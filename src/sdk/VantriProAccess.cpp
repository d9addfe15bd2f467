// The exported class. It checks the host's pointers, keeps exceptions in, and forwards.

#include "platform/ZpLog.h"
#include "sdk/VantriProImplement.h"

namespace netaccess_p2pquorvasdk {

namespace {

using Live = VantriProRealplayTask;
using Playback = VantriProPlaybackTask;

/// Guards the record of every object: an object has no room for a lock of its own, and its methods may run on several
/// threads at once. Held only for a copy.
std::mutex g_recordMutex;

PlayParam Load(const PlayParam& record)
{
    const std::lock_guard<std::mutex> lock(g_recordMutex);
    return record;
}

/// Returns what it has stored.
PlayParam Store(PlayParam& record, PlayParam value)
{
    const std::lock_guard<std::mutex> lock(g_recordMutex);
    return record = value;
}

/// Runs the request if the library is started and none of the required pointers is null.
template <class Request, class... Required>
int Forward(VantriProImplement* implement, Request request, const Required*... required)
{
    int result = -1;
    if (implement && (required && ...))
        RunGuarded([&] { result = request(*implement); });
    return result;
}

/// For an operation whose result the host gets, and -1 when the object has no stream of the kind.
template <class Task, class Operation>
int AskStream(VantriProImplement* implement, const PlayParam& record, Operation operation)
{
    return Forward(implement, [&](VantriProImplement& sdk) {
        const auto task = sdk.FindStream<Task>(Load(record));
        return task ? operation(*task) : -1;
    });
}

/// For an operation that gives 0 whatever becomes of it.
template <class Task, class Operation>
int TellStream(VantriProImplement* implement, const PlayParam& record, Operation operation)
{
    return Forward(implement, [&](VantriProImplement& sdk) {
        if (const auto task = sdk.FindStream<Task>(Load(record)))
            operation(*task);
        return 0;
    });
}

int SetAudioFlag(VantriProImplement* implement, PlayParam& record, bool on)
{
    return Forward(implement, [&](VantriProImplement& sdk) {
        std::unique_lock<std::mutex> lock(g_recordMutex);
        if ((record.bAudioOpen != 0) == on)
            return 0;
        record.bAudioOpen = on ? 1 : 0;
        const PlayParam play = record;
        lock.unlock();
        sdk.SwitchAudio(play, on);
        return 0;
    });
}

template <class Build, class... Required>
int Set(VantriProImplement* implement, const char* operation, const PlayParam* play, Build build,
        const Required*... required)
{
    return Forward(
        implement, [&](VantriProImplement& sdk) { return sdk.SendSetting(operation, *play, build()); }, play,
        required...);
}

bool HasData(const DataParam* audio)
{
    return audio && audio->pData;
}

} // namespace

VantriProImplement* VantriProAccess::m_P2PImplement = nullptr;

VantriProAccess::VantriProAccess() : m_stParam{} {}

VantriProAccess::~VantriProAccess() = default;

VantriProAccess& VantriProAccess::operator=(const VantriProAccess& other)
{
    if (this != &other)
        Store(m_stParam, Load(other.m_stParam));
    return *this;
}

int VantriProAccess::Init()
{
    // No static object owns the implementation: a host that exits without Uninit must not wait for its threads.
    if (!m_P2PImplement)
        RunGuarded([] { m_P2PImplement = std::make_unique<VantriProImplement>().release(); });
    return Forward(m_P2PImplement, [](VantriProImplement& sdk) { return sdk.InitP2P(); });
}

void VantriProAccess::Uninit()
{
    if (!m_P2PImplement)
        return;
    if (m_P2PImplement->IsInCallback()) {
        SDK_ERROR("ignored: called from a callback");
        return;
    }
    RunGuarded([] {
        m_P2PImplement->StopAllTasks();
        const std::unique_ptr<VantriProImplement> implement(m_P2PImplement);
        m_P2PImplement = nullptr;
    });
}

int VantriProAccess::P2PLogoutUserPlatform(PlayParam* play)
{
    return Forward(
        m_P2PImplement, [&](auto& sdk) { return sdk.P2PLogoutUserPlatform(*play); }, play);
}

int VantriProAccess::P2PSearchDevice(P2PDeviceListCallback callback, void* user)
{
    return Forward(m_P2PImplement, [&](auto& sdk) { return sdk.P2PSearchDevice(callback, user); });
}

int VantriProAccess::GetSessionStatus(PlayParam* play)
{
    return Forward(
        m_P2PImplement, [&](auto& sdk) { return sdk.GetSessionStatus(*play); }, play);
}

int VantriProAccess::P2PStartVideo(PlayParam* play)
{
    return Forward(
        m_P2PImplement, [&](auto& sdk) { return sdk.P2PStartVideo(Store(m_stParam, *play)); }, play);
}

int VantriProAccess::P2PStopVideo()
{
    return Forward(m_P2PImplement, [&](auto& sdk) { return sdk.P2PStopVideo(Load(m_stParam)); });
}

int VantriProAccess::P2POpenAudio()
{
    return SetAudioFlag(m_P2PImplement, m_stParam, true);
}

int VantriProAccess::P2PCloseAudio()
{
    return SetAudioFlag(m_P2PImplement, m_stParam, false);
}

int VantriProAccess::OpenAudio()
{
    return TellStream<Live>(m_P2PImplement, m_stParam, [](Live& task) { task.OpenAudioplay(); });
}

int VantriProAccess::CloseAudio()
{
    return TellStream<Live>(m_P2PImplement, m_stParam, [](Live& task) { task.SwitchAudio(false); });
}

int VantriProAccess::P2PCtrlPTZ(__tagNewP2pPtzParam* ptz)
{
    if (!ptz)
        return -1;
    return TellStream<Live>(m_P2PImplement, m_stParam, [&](Live& task) { task.CtrlPTZ(*ptz); });
}

int VantriProAccess::StartTalk(__tagNewP2pTalkParam* /*unused*/)
{
    return TellStream<Live>(m_P2PImplement, m_stParam, [](Live& task) { task.StartTalk(); });
}

int VantriProAccess::InputTalkData(DataParam* audio)
{
    if (!HasData(audio))
        return -1;
    const std::string_view bytes(audio->pData, audio->nDataLen);
    return TellStream<Live>(m_P2PImplement, m_stParam, [&](Live& task) { task.InputTalkData(bytes); });
}

int VantriProAccess::StopTalk()
{
    return TellStream<Live>(m_P2PImplement, m_stParam, [](Live& task) { task.StopTalk(); });
}

int VantriProAccess::StartIntercom(PlayParam* play, __tagNewP2pTalkParam* /*unused*/)
{
    return Forward(
        m_P2PImplement, [&](auto& sdk) { return sdk.StartIntercom(Store(m_stParam, *play)); }, play);
}

int VantriProAccess::InputIntercomData(DataParam* audio)
{
    if (!HasData(audio))
        return -1;
    const std::string_view bytes(audio->pData, audio->nDataLen);
    return Forward(m_P2PImplement, [&](auto& sdk) { return sdk.InputIntercomData(Load(m_stParam), bytes); });
}

int VantriProAccess::StopIntercom()
{
    return Forward(m_P2PImplement, [&](auto& sdk) { return sdk.StopIntercom(Load(m_stParam)); });
}

int VantriProAccess::P2PSearchRecord(PlayParam* play, __tagNewP2pSearchRecordParam* search,
                                     P2PRecordListCallback callback, void* user)
{
    const auto request = [&](auto& sdk) { return sdk.P2PSearchRecord(*play, *search, callback, user); };
    return Forward(m_P2PImplement, request, play, search);
}

int VantriProAccess::PlaybackRecord(PlayParam* play, __tagNewP2pPlayBackParam* range)
{
    const auto request = [&](auto& sdk) { return sdk.PlaybackRecord(Store(m_stParam, *play), *range, nullptr); };
    return Forward(m_P2PImplement, request, play, range);
}

int VantriProAccess::PlaybackRecord(PlayParam* play, __tagNewP2pPlayBackParam* range, __tagKvRecordParam* list)
{
    const auto request = [&](auto& sdk) { return sdk.PlaybackRecord(Store(m_stParam, *play), *range, list); };
    return Forward(m_P2PImplement, request, play, range, list);
}

int VantriProAccess::DownloadRecord(PlayParam* play, __tagNewP2pPlayBackParam* range)
{
    const auto request = [&](auto& sdk) { return sdk.DownloadRecord(Store(m_stParam, *play), *range); };
    return Forward(m_P2PImplement, request, play, range);
}

int VantriProAccess::PlaybackStop()
{
    return Forward(m_P2PImplement, [&](auto& sdk) { return sdk.PlaybackStop(Load(m_stParam)); });
}

int VantriProAccess::DownloadStop()
{
    return PlaybackStop();
}

int VantriProAccess::PlaybackPause(int pause)
{
    return AskStream<Playback>(m_P2PImplement, m_stParam, [&](Playback& task) { return task.PauseRecord(pause != 0); });
}

int VantriProAccess::OneByOne(int /*unused*/)
{
    return TellStream<Playback>(m_P2PImplement, m_stParam, [](Playback& task) { task.Step(); });
}

int VantriProAccess::PlaybackSeek(unsigned int time)
{
    return AskStream<Playback>(m_P2PImplement, m_stParam, [&](Playback& task) { return task.SeekRecord(time); });
}

int VantriProAccess::PlaybackSpeed(int speed)
{
    return TellStream<Playback>(m_P2PImplement, m_stParam, [&](Playback& task) { task.SetPlaySpeed(speed); });
}

int VantriProAccess::GetChannelName(PlayParam* play, P2PChannelInfoCallback callback, void* user)
{
    return Forward(
        m_P2PImplement, [&](auto& sdk) { return sdk.GetChannelName(*play, callback, user); }, play);
}

int VantriProAccess::GetDeviceInfo(PlayParam* play, P2PDeviceInfoCallback callback, void* user)
{
    return Forward(
        m_P2PImplement, [&](auto& sdk) { return sdk.GetDeviceInfo(*play, callback, user); }, play);
}

int VantriProAccess::SyncTime(PlayParam* play, __tagNewP2pSyncTimeParam* time)
{
    const auto command = [&] { return Commands::SyncTime(*play, time->nTimeStamp); };
    return Set(m_P2PImplement, __func__, play, command, time);
}

int VantriProAccess::SetMotionDetenction(PlayParam* play, __tagNewP2pMotionDetenctionParam* motion)
{
    const auto command = [&] { return Commands::SetMotionDetection(*play, motion->nSwitch != 0); };
    return Set(m_P2PImplement, __func__, play, command, motion);
}

int VantriProAccess::SetChannelName(PlayParam* play, char* name)
{
    const auto command = [&] { return Commands::SetChannelName(*play, name); };
    return Set(m_P2PImplement, __func__, play, command, name);
}

int VantriProAccess::SetChannelResolution(PlayParam* play, int stream, int resolution)
{
    return Set(m_P2PImplement, __func__, play, [&] { return Commands::SetResolution(*play, stream, resolution); });
}

int VantriProAccess::SetChannelFrameRate(PlayParam* play, int stream, int rate)
{
    return Set(m_P2PImplement, __func__, play, [&] { return Commands::SetFrameRate(*play, stream, rate); });
}

int VantriProAccess::SetChannelCodeType(PlayParam* play, int codeType, bool /*unused*/)
{
    return Set(m_P2PImplement, __func__, play, [&] { return Commands::SetCodeType(*play, codeType); });
}

int VantriProAccess::SetChannelH265(PlayParam* play, bool open, bool enable)
{
    return Set(m_P2PImplement, __func__, play, [&] { return Commands::SetH265(*play, open, enable); });
}

int VantriProAccess::SetStorageParam(PlayParam* play, __tagNewP2pStorageParam* storage)
{
    const auto command = [&] { return Commands::SetMotionRecording(*play, storage->nMotDetRecord != 0); };
    return Set(m_P2PImplement, __func__, play, command, storage);
}

int VantriProAccess::SetSceneModeParam(PlayParam* play, __tagNewP2pSceneModeParam* scene)
{
    const auto command = [&] { return Commands::SetSceneMode(*play, scene->nSceneMode); };
    return Set(m_P2PImplement, __func__, play, command, scene);
}

int VantriProAccess::FormatDisk(PlayParam* play, int diskPort, bool /*unused*/)
{
    return Set(m_P2PImplement, __func__, play, [&] { return Commands::FormatDisk(*play, diskPort); });
}

int VantriProAccess::RestartDevice(PlayParam* play)
{
    return Set(m_P2PImplement, __func__, play, [&] { return Commands::Restart(*play); });
}

int VantriProAccess::ResetDevice(PlayParam* play)
{
    return Set(m_P2PImplement, __func__, play, [&] { return Commands::FactoryReset(*play); });
}

int VantriProAccess::P2PLoginUserPlatform(const char*, __tagP2PDeviceBasicInfo*)
{
    return -1;
}

int VantriProAccess::P2PLoginDevice(PlayParam*)
{
    return -1;
}

int VantriProAccess::P2PLogoutDevice()
{
    return -1;
}

int VantriProAccess::P2PSearchRecord(const char*, __tagP2PDeviceBasicInfo*, __tagNewP2pSearchRecordParam*,
                                     P2PRecordListCallback, void*)
{
    return -1;
}

} // namespace netaccess_p2pquorvasdk

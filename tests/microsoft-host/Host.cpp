// A host built with Microsoft's C++ ABI and no C or C++ runtime at all: it links the DLL through P2PQuorvaSdk.lib and
// the system through kernel32 alone. Against a recorder of the simulated cloud it calls every member of the class at
// least once and checks each result and each callback that should follow. It ends with 0 only when every step held.
//
// The recorder is "NVR00000000001" with the simulator's account, its channel 0 has recordings from 1700000000 on, and
// the simulator answers the local search.
#include <P2PQuorvaSdk/VantriProAccess.h>

using namespace netaccess_p2pquorvasdk;

// ---- The few things of the system and the runtime that the host needs ----

extern "C" {
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* bytes, unsigned long size, unsigned long* written,
                                              void* overlapped);
__declspec(dllimport) void __stdcall Sleep(unsigned long ms);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

// The compiler may call these for copies and zeroed records.
void* memset(void* to, int value, decltype(sizeof 0) size)
{
    auto* bytes = static_cast<volatile unsigned char*>(to);
    for (decltype(size) at = 0; at < size; ++at)
        bytes[at] = static_cast<unsigned char>(value);
    return to;
}

void* memcpy(void* to, const void* from, decltype(sizeof 0) size)
{
    auto* out = static_cast<volatile unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    for (decltype(size) at = 0; at < size; ++at)
        out[at] = in[at];
    return to;
}
}

/// The default constructor's entry in the import table, so that its result can be seen.
using Constructor = void*(__thiscall*)(void* self);
extern Constructor g_pImportedConstructor asm("__imp_??0VantriProAccess@netaccess_p2pquorvasdk@@QAE@XZ");

namespace {

constexpr unsigned long kStandardError = static_cast<unsigned long>(-12);
constexpr char kRecorder[] = "NVR00000000001";
constexpr unsigned int kEpoch = 1700000000;
constexpr int kPatienceMs = 30000;

int g_nFailures = 0;

void Say(const char* text)
{
    int size = 0;
    while (text[size])
        ++size;
    unsigned long written = 0;
    WriteFile(GetStdHandle(kStandardError), text, static_cast<unsigned long>(size), &written, nullptr);
}

void Check(bool held, const char* step)
{
    Say(held ? "ok      " : "FAILED  ");
    Say(step);
    Say("\r\n");
    g_nFailures += held ? 0 : 1;
}

bool SameText(const char* a, const char* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

void CopyText(char* to, const char* from)
{
    while ((*to++ = *from++) != 0) {
    }
}

int Load(const int& value)
{
    return __atomic_load_n(&value, __ATOMIC_SEQ_CST);
}

void Add(int& value, int amount)
{
    __atomic_fetch_add(&value, amount, __ATOMIC_SEQ_CST);
}

/// Waits until the value is at least so much; false when it does not get there in time.
bool Await(const int& value, int atLeast, int ms = kPatienceMs)
{
    for (int waited = 0; Load(value) < atLeast; waited += 10) {
        if (waited >= ms)
            return false;
        Sleep(10);
    }
    return true;
}

/// True when the count stays as it is for a second. Called right after a stop, which lets no further callback start.
bool Stopped(const int& count)
{
    const int stopped = Load(count);
    Sleep(1000);
    return Load(count) == stopped;
}

/// What the callbacks of one play record have received. Touched by the library's threads.
struct Stream {
    int video = 0;
    int audio = 0;
    int intercomAudio = 0;
    int endOfDownload = 0;
    int badFrames = 0;
    int statuses[32] = {};
    int strayStatuses = 0;

    /// The play record that reports here.
    __tagNewP2PPlayParam Play(int channel = 0)
    {
        __tagNewP2PPlayParam play{};
        CopyText(play.szDeviceId, kRecorder);
        CopyText(play.szUserName, "admin");
        CopyText(play.szPassword, "s3cret-pw");
        play.nChannel = channel;
        play.pUser = this;
        play.pfnData = [](__tagNewP2PDataParam* frame, void* user) {
            static_cast<Stream*>(user)->Take(*frame, false);
            return 0;
        };
        play.pfnStatus = [](int* code, void* user) {
            auto* stream = static_cast<Stream*>(user);
            Add(*code >= 0 && *code < 32 ? stream->statuses[*code] : stream->strayStatuses, 1);
            return 0;
        };
        play.pfnIntercomAudio = [](__tagNewP2PDataParam* frame, void* user) {
            static_cast<Stream*>(user)->Take(*frame, true);
            return 0;
        };
        return play;
    }

    int Status(int code) const { return Load(statuses[code]); }

    void Take(const __tagNewP2PDataParam& frame, bool intercom)
    {
        if (frame.nFlags & kFrameEndOfDownload) {
            Add(endOfDownload, 1);
            return;
        }
        if (!frame.pData || frame.nDataLen == 0) {
            Add(badFrames, 1);
            return;
        }
        const bool isAudio = (frame.nFlags & kFrameMediaMask) == kFrameAudio;
        if (intercom)
            Add(isAudio && frame.nChannel == kIntercomChannel ? intercomAudio : badFrames, 1);
        else
            Add(isAudio ? audio : video, 1);
    }
};

/// Hands the callback's record to the host's thread: what it counts, once the callback has run.
struct Answer {
    int calls = 0;
    int count = -1;
    bool matched = false;
};

// Records too large for the host's stack, which has no probe for frames beyond a page.
Stream g_live, g_intercom, g_playback, g_list, g_download;
P2PRecordItem g_found[8];
P2PKvRecord g_records[3];
unsigned char g_talk[8000];

void BeforeInit()
{
    VantriProAccess window;
    __tagNewP2PPlayParam play = g_live.Play();
    Check(window.P2PStartVideo(&play) == -1, "P2PStartVideo before Init returns -1");
}

/// The constructor as a Microsoft caller sees it: the object comes back in EAX.
void ConstructorReturnsTheObject()
{
    static unsigned char room[sizeof(VantriProAccess)];
    memset(room, 0xA5, sizeof room);
    void* made = g_pImportedConstructor(room);
    bool zeroed = true;
    for (unsigned char byte : room)
        zeroed = zeroed && byte == 0;
    Check(made == room && zeroed, "the constructor fills the object with zeros and returns it in EAX");
}

void Devices()
{
    VantriProAccess window;
    __tagNewP2PPlayParam play = g_live.Play();
    Check(window.GetSessionStatus(&play) == kSessionOk, "GetSessionStatus reaches the recorder");

    static Answer found;
    const auto onDevices = [](__tagNewP2PDeviceParamList* list, void* user) {
        auto* answer = static_cast<Answer*>(user);
        for (int at = 0; list && at < list->nCount; ++at) {
            const P2PLocalDevice& device = list->pItems[at];
            answer->matched = answer->matched || (SameText(device.szSerialNum, kRecorder) && device.nChannelNum == 4 &&
                                                  device.nDevClass == kDeviceRecorder);
        }
        Add(answer->calls, 1);
        return 0;
    };
    // The first pass may come before the recorder has answered the search.
    for (int pass = 0; pass < 50 && !found.matched; ++pass) {
        const int calls = Load(found.calls);
        if (window.P2PSearchDevice(onDevices, &found) == 0)
            Await(found.calls, calls + 1);
        if (!found.matched)
            Sleep(100);
    }
    Check(found.matched, "P2PSearchDevice lists the recorder with its 4 channels");
    Check(window.P2PLogoutUserPlatform(&play) == 0, "P2PLogoutUserPlatform returns 0");
}

void LiveView()
{
    VantriProAccess window;
    __tagNewP2PPlayParam play = g_live.Play();
    Check(window.P2PStartVideo(&play) == 0, "P2PStartVideo starts the live stream");
    Check(Await(g_live.video, 10), "live video frames reach pfnData");
    Check(g_live.Status(kStatusConnected) >= 1 && g_live.Status(kStatusPlaying) >= 1,
          "pfnStatus hears kStatusConnected and kStatusPlaying");

    Check(window.P2POpenAudio() == 0 && window.P2POpenAudio() == 0, "P2POpenAudio returns 0, twice");
    Check(Await(g_live.audio, 5), "live audio frames reach pfnData");
    Check(window.P2PCloseAudio() == 0, "P2PCloseAudio returns 0");
    Check(window.OpenAudio() == 0 && window.CloseAudio() == 0, "OpenAudio and CloseAudio return 0");

    __tagNewP2pPtzParam ptz{kPtzStart, kPtzLeft};
    Check(window.P2PCtrlPTZ(&ptz) == 0, "P2PCtrlPTZ starts a movement");
    ptz.nAction = kPtzStop;
    Check(window.P2PCtrlPTZ(&ptz) == 0, "P2PCtrlPTZ stops it");

    Check(window.StartTalk(nullptr) == 0, "StartTalk returns 0");
    __tagNewP2PDataParam audio{};
    audio.pData = reinterpret_cast<char*>(g_talk);
    audio.nDataLen = sizeof g_talk;
    Check(window.InputTalkData(&audio) == 0, "InputTalkData takes 8000 bytes");
    Check(window.StopTalk() == 0, "StopTalk returns 0");

    // A copy of the window holds the same record, and so stops the same stream: a copy that the compiler makes...
    VantriProAccess copied(window);
    Check(copied.P2PStopVideo() == 0, "P2PStopVideo through a copy of the window returns 0");
    Check(Stopped(g_live.video), "no frame comes after the copy's P2PStopVideo");

    // ... and one that the DLL's operator= makes.
    const int before = Load(g_live.video);
    Check(window.P2PStartVideo(&play) == 0, "P2PStartVideo starts the stream again");
    Check(Await(g_live.video, before + 10), "its frames come again");
    VantriProAccess assigned;
    Check(&(assigned = window) == &assigned, "operator= returns the object assigned to");
    Check(assigned.P2PStopVideo() == 0, "P2PStopVideo through an assigned window returns 0");
    Check(Stopped(g_live.video), "no frame comes after the assigned window's P2PStopVideo");
    Check(window.P2PStopVideo() == 0, "P2PStopVideo of the stopped stream returns 0");
    Check(Load(g_live.badFrames) == 0 && Load(g_live.strayStatuses) == 0, "live callbacks got sound records only");
}

void Intercom()
{
    VantriProAccess window;
    __tagNewP2PPlayParam play = g_intercom.Play();
    Check(window.StartIntercom(&play, nullptr) == 0, "StartIntercom sends the request");
    Check(Await(g_intercom.statuses[kStatusIntercomAccepted], 1), "pfnStatus hears kStatusIntercomAccepted");
    __tagNewP2PDataParam audio{};
    audio.pData = reinterpret_cast<char*>(g_talk);
    audio.nDataLen = sizeof g_talk;
    Check(window.InputIntercomData(&audio) == 0, "InputIntercomData takes the audio");
    Check(Await(g_intercom.intercomAudio, 3), "the recorder's audio reaches pfnIntercomAudio");
    Check(window.StopIntercom() == 0, "StopIntercom stops it");
    Check(window.InputIntercomData(&audio) == -1, "InputIntercomData after StopIntercom returns -1");
    Check(Load(g_intercom.badFrames) == 0, "intercom callbacks got sound records only");
}

/// Searches channel 0; g_found holds the recordings after.
int SearchRecords()
{
    VantriProAccess window;
    __tagNewP2PPlayParam play = g_live.Play();
    __tagNewP2pSearchRecordParam search{};
    search.nStartTime = kEpoch - 60;
    search.nEndTime = kEpoch + 3600;
    search.nFileType = kFileTypeAny;

    static Answer records;
    const auto onRecords = [](__tagNewP2pRecordParam* list, void* user) {
        auto* answer = static_cast<Answer*>(user);
        answer->count = list ? list->nCount : -1;
        for (int at = 0; list && at < list->nCount && at < 8; ++at)
            g_found[at] = list->pItems[at];
        Add(answer->calls, 1);
        return 0;
    };
    Check(window.P2PSearchRecord(&play, &search, onRecords, &records) == 0, "P2PSearchRecord sends the search");
    Check(Await(records.calls, 1) && records.count == 3, "the record search callback lists 3 recordings");
    bool ordered = records.count == 3;
    for (int at = 0; ordered && at < 3; ++at)
        ordered = g_found[at].nStartTime == kEpoch + at * 3u && g_found[at].nEndTime == kEpoch + (at + 1) * 3u &&
                  g_found[at].nFileType == kFileType1;
    Check(ordered, "the recordings come in order, with their times and type");
    return records.count;
}

void Playback()
{
    VantriProAccess window;
    __tagNewP2PPlayParam play = g_playback.Play();
    __tagNewP2pPlayBackParam range{};
    range.nFileType = kFileType1;
    range.nStartTime = g_found[0].nStartTime;
    range.nEndTime = g_found[0].nEndTime;
    Check(window.PlaybackRecord(&play, &range) == 0, "PlaybackRecord starts a playback");
    Check(Await(g_playback.video, 5), "playback frames reach pfnData");
    Check(g_playback.Status(kStatusConnected) >= 1 && g_playback.Status(kStatusPlaying) >= 1,
          "playback's pfnStatus hears kStatusConnected and kStatusPlaying");
    Check(window.PlaybackPause(1) == 0, "PlaybackPause pauses");
    Check(window.OneByOne(0) == 0, "OneByOne returns 0");
    Check(window.PlaybackPause(0) == 0, "PlaybackPause resumes");
    Check(window.PlaybackSpeed(kSpeedDouble) == 0, "PlaybackSpeed returns 0");
    Check(Await(g_playback.statuses[kStatusFileEnd], 1), "pfnStatus hears kStatusFileEnd");
    Check(window.PlaybackStop() == 0, "PlaybackStop returns 0");

    // The list form, and a jump into its second recording.
    static __tagKvRecordParam list;
    list.nCount = 3;
    list.pRecords = g_records;
    for (int at = 0; at < 3; ++at) {
        g_records[at].nFileType = kFileType1;
        g_records[at].nStartTime = g_found[at].nStartTime;
        g_records[at].nEndTime = g_found[at].nEndTime;
    }
    VantriProAccess listed;
    play = g_list.Play();
    Check(listed.PlaybackRecord(&play, &range, &list) == 0, "PlaybackRecord with a list starts a playback");
    Check(Await(g_list.video, 5), "frames of the list reach pfnData");
    Check(listed.PlaybackSeek(g_found[1].nStartTime + 1) == 0, "PlaybackSeek jumps into the second recording");
    Check(listed.PlaybackSeek(kEpoch + 3600) == -1, "PlaybackSeek past the list returns -1");
    Check(listed.PlaybackStop() == 0, "PlaybackStop of the list returns 0");
}

void Download()
{
    VantriProAccess window;
    __tagNewP2PPlayParam play = g_download.Play();
    __tagNewP2pPlayBackParam range{};
    range.nFileType = kFileType1;
    range.nStartTime = g_found[2].nStartTime;
    range.nEndTime = g_found[2].nEndTime;
    Check(window.DownloadRecord(&play, &range) == 0, "DownloadRecord starts a download");
    Check(Await(g_download.endOfDownload, 1), "the download ends with kFrameEndOfDownload");
    Check(Load(g_download.video) > 0, "the download's frames came before its end");
    Check(window.DownloadStop() == 0, "DownloadStop returns 0");
}

void Settings()
{
    VantriProAccess window;
    __tagNewP2PPlayParam play = g_live.Play();

    // The simulated recorder keeps what it is told and reports it back, so each argument is seen to arrive.
    __tagNewP2pMotionDetenctionParam motion{1};
    Check(window.SetMotionDetenction(&play, &motion) == 0, "SetMotionDetenction is sent");
    char name[] = "Front door";
    Check(window.SetChannelName(&play, name) == 0, "SetChannelName is sent");
    Check(window.SetChannelResolution(&play, 1, 2) == 0, "SetChannelResolution is sent");
    Check(window.SetChannelFrameRate(&play, 1, 15) == 0, "SetChannelFrameRate is sent");
    Check(window.SetChannelCodeType(&play, 2, true) == 0, "SetChannelCodeType is sent");
    Check(window.SetChannelH265(&play, true, false) == 0, "SetChannelH265 is sent");

    static Answer channel;
    const auto onChannel = [](__tagChannelInfo* info, void* user) {
        auto* answer = static_cast<Answer*>(user);
        answer->matched = SameText(info->szChannelName, "Front door") && info->nChannel == 0 &&
                          info->bMotionSwitch == 1 && info->nNowCodeType == 2 && info->bH265Open == 1 &&
                          info->nStreamNum == 2 && info->stStream[1].nNowResolution == 2 &&
                          info->stStream[1].nNowRate == 15 && SameText(info->stStream[1].szResolution[1], "1280x720");
        Add(answer->calls, 1);
        return 0;
    };
    Check(window.GetChannelName(&play, onChannel, &channel) == 0, "GetChannelName asks");
    Check(Await(channel.calls, 1) && channel.matched,
          "the channel info callback has the name, motion switch, codec, H.265 switch, resolution and rate set");

    static Answer device;
    const auto onDevice = [](__tagDeviceInfo* info, void* user) {
        auto* answer = static_cast<Answer*>(user);
        answer->matched = info->nDiskNum == 2 && info->stDisk[0].nDiskPort == 1 &&
                          info->stDisk[0].nDiskTotalCap == 2000 && info->stDisk[0].nDiskAvlCap == 1500 &&
                          info->stDisk[1].nDiskPort == 2 && info->stDisk[1].nDiskAvlCap == 250;
        Add(answer->calls, 1);
        return 0;
    };
    Check(window.GetDeviceInfo(&play, onDevice, &device) == 0, "GetDeviceInfo asks");
    Check(Await(device.calls, 1) && device.matched, "the device info callback has the recorder's two disks");

    __tagNewP2pSyncTimeParam time{static_cast<std::uint64_t>(kEpoch) * 1000};
    Check(window.SyncTime(&play, &time) == 0, "SyncTime is sent");
    __tagNewP2pStorageParam storage{1};
    Check(window.SetStorageParam(&play, &storage) == 0, "SetStorageParam is sent");
    __tagNewP2pSceneModeParam scene{2};
    Check(window.SetSceneModeParam(&play, &scene) == 0, "SetSceneModeParam is sent");
    Check(window.FormatDisk(&play, 1, false) == 0, "FormatDisk is sent");
    Check(window.RestartDevice(&play) == 0, "RestartDevice is sent");
    Check(window.ResetDevice(&play) == 0, "ResetDevice is sent");
}

void Unsupported()
{
    VantriProAccess window;
    __tagNewP2PPlayParam play = g_live.Play();
    __tagNewP2pSearchRecordParam search{};
    Check(window.P2PLoginUserPlatform("admin", nullptr) == -1, "P2PLoginUserPlatform returns -1");
    Check(window.P2PLoginDevice(&play) == -1, "P2PLoginDevice returns -1");
    Check(window.P2PLogoutDevice() == -1, "P2PLogoutDevice returns -1");
    Check(window.P2PSearchRecord("admin", nullptr, &search, nullptr, nullptr) == -1,
          "P2PSearchRecord by name returns -1");
}

} // namespace

extern "C" void __cdecl HostMain()
{
    BeforeInit();
    ConstructorReturnsTheObject();
    Check(VantriProAccess::Init() == 0, "Init starts the login");
    Devices();
    LiveView();
    Intercom();
    if (SearchRecords() == 3) {
        Playback();
        Download();
    }
    Settings();
    Unsupported();
    VantriProAccess::Uninit();
    VantriProAccess window;
    Check(window.P2PStopVideo() == -1, "P2PStopVideo after Uninit returns -1");

    Say(g_nFailures == 0 ? "Every step held.\r\n" : "Some steps failed.\r\n");
    ExitProcess(g_nFailures == 0 ? 0 : 1);
}

// P2PQuorvaSdk: live video, recordings, talk and settings of cameras and recorders, through the cloud.
// This is the only header that a host includes.
#pragma once

#include "Codes.h"
#include "Export.h"
#include "RecordLayout.h"
#include "Records.h"

namespace netaccess_p2pquorvasdk {

class VantriProImplement;

/// Call Init once, then use one object for each video window, download or intercom.
///
/// **The object** is only a copy of the play record last given to P2PStartVideo, PlaybackRecord, DownloadRecord or
/// StartIntercom. Methods without a record act on the stream that was started with the very same bytes. Destroying the
/// object does not stop its stream. A channel carries one stream at a time: live, playback or download.
///
/// **Results** are 0 for success and -1 for failure. Every method returns -1 before Init, after Uninit, and when it is
/// given a null pointer that it would have to read. "Sent" means that the request went out to the device, exactly once;
/// it does not mean that the device agreed.
///
/// **Blocking.** Every method but the two that queue audio, OneByOne and P2PSearchDevice waits for the library's
/// network thread, "ClientCore", to come round: for a moment, or for as long as a callback of the host that runs there
/// meanwhile. That wait comes on top of the longest block that each method states. A method marked *connects* also
/// waits for a login that is under way and for a session with the device; it fails at once when the device is unknown
/// or refuses the account. One marked *insists* also waits out a lost login or a busy channel, and asks again each
/// second. Either returns within 15 s of its call, all waits and tries included, unless it says otherwise.
///
/// **Callbacks** run on "ClientCore" or on a thread of their own task, and may start before the method that asked for
/// them returns. While one runs on "ClientCore" all devices wait, so keep it short. Never call a method while holding
/// a lock that a callback takes. Every thread of the library has a stack of 256 KiB, whatever the host's threads
/// get, of which a callback may use 128 KiB; a callback that needs more hands its work to a thread of the host's.
///
/// **Any thread** may call any method but Init and Uninit, and so may any callback. On "ClientCore" nothing waits:
/// a method that would have to fails with -1, though it sets the session going for a later call.
///
/// **After a stop** has returned, no further callback of that stream starts, but for one: a stop made inside a callback
/// waits for nothing, so the stopped stream's own thread may still run the one callback that it has begun or is about
/// to begin, and none after it. Called outside a callback, a stop also waits for a callback in progress, so the host
/// may then free what pUser points to; after a stop made inside a callback, a second stop from outside does that.
///
/// **A host built with Microsoft's compiler** links P2PQuorvaSdk.lib, which comes with the DLL: every member is also
/// exported under the name and calling convention that this compiler gives it. That has been tested with clang-cl's
/// Microsoft ABI under Wine, not with Visual C++ itself nor on real Windows. A callback of such a host must not let an
/// exception out into the DLL.
class P2PQUORVA_API VantriProAccess {
public:
    /// Needs no Init.
    VantriProAccess();
    ~VantriProAccess(); // NOLINT(performance-trivially-destructible): the library exports it
    VantriProAccess(const VantriProAccess&) = default;
    VantriProAccess& operator=(const VantriProAccess& other);

    // ---- The library ----

    /// Starts the library and its login to the cloud, which then goes on, and is kept up, in the background. Reads
    /// params.ini beside the executable. Blocks while it finds the host's local and public address, which can take some
    /// seconds: about 20 s at most. Returns 0 when the login has started; once it has, another call changes nothing.
    /// Call it while no other thread of the host is in a method.
    static int Init();

    /// Stops every stream and request, waits for callbacks in progress and frees all that the library holds. Init may
    /// follow. Call it while no other thread of the host is in a method; from a callback it does nothing.
    static void Uninit();

    /// Stops the stream that was started with this record, as its own stop method does, and cancels the device's
    /// outstanding GetChannelName callbacks. Returns 0.
    int P2PLogoutUserPlatform(__tagNewP2PPlayParam* play);

    // ---- Devices ----

    /// Hands the callback the devices heard on the local network so far, or null when there are none. Does not block:
    /// the callback runs once, on a thread of its own. Returns -1 while an earlier call's callback has not returned.
    /// An answer that one device gives never costs the others their place: answers that are not JSON, or hold a
    /// number beyond the range of a double, or are nested more than 62 deep, are left out. At most 4096 devices are
    /// held, and the records of the list that the callback gets stay within 512 KiB as they are written: an answer
    /// that does not fit is left out, a new device's, or a known device's that has grown, which then counts as silent
    /// and leaves the list 10 s after its last answer that fitted.
    int P2PSearchDevice(P2PDeviceListCallback callback, void* user);

    /// Asks whether the channel can be reached. *Connects, insists*, then waits up to 15 s for the answer, so it
    /// returns within 30 s. Returns a SessionCode, or -1 when there was no answer. A channel that answered 0 earlier in
    /// the same session gives 0 without being asked, and so does one that plays live: the device has accepted its
    /// stream or sent a frame of it. While a live request for the channel is still unanswered, the device cannot be
    /// asked; that counts as a busy channel, and gives -1 when it lasts.
    int GetSessionStatus(__tagNewP2PPlayParam* play);

    // ---- Live view ----

    /// Starts live video and, 200 ms later, its audio. *Connects, insists*, and blocks for those 200 ms, so it returns
    /// within 15.2 s. Returns 0 when the request was sent and not refused in that time, and also, starting nothing,
    /// when the channel already carries a stream; while that stream's own start is still under way, the call waits for
    /// it and returns its result. After -1 there is nothing to stop.
    ///
    /// pfnData and pfnStatus run on "ClientCore". When pfnStatus is set, the stream is watched: after 15 s without a
    /// frame it is opened again, and again every 15 s until a frame comes. pfnStatus gets kStatusStreamLost, on the
    /// stream's own thread, at each such round at which the opening before (the start included) has brought no frame,
    /// or the new one cannot be sent.
    int P2PStartVideo(__tagNewP2PPlayParam* play);

    /// Stops the object's live stream, and ends a P2PStartVideo that is still waiting. Waits only for a callback of the
    /// stream in progress. Returns 0.
    int P2PStopVideo();

    /// Switch the audio of the live stream on the object's device and channel, unless the object's bAudioOpen says that
    /// this was already done. Return 0.
    int P2POpenAudio();
    int P2PCloseAudio();

    /// Switch the audio of the object's live stream, whatever bAudioOpen says. OpenAudio *insists*, within 15 s, until
    /// the device has accepted the stream. Return 0.
    int OpenAudio();
    int CloseAudio();

    /// Starts or stops a movement of the camera behind the object's live stream. Values that are no PtzAction or
    /// PtzDirection send nothing. Returns 0.
    int P2PCtrlPTZ(__tagNewP2pPtzParam* ptz);

    // ---- Talking to a camera, over the object's live stream ----

    /// Asks the camera to play the host's audio. Returns 0.
    int StartTalk(__tagNewP2pTalkParam* unused);

    /// Queues 8000 Hz 16-bit mono audio, of any length, without blocking. It is sent in pieces of 8000 bytes; a shorter
    /// rest waits for the next call. Audio is lost until the camera has accepted the talk. Returns 0.
    int InputTalkData(__tagNewP2PDataParam* audio);

    /// Ends the talk and drops the audio not yet sent. Returns 0.
    int StopTalk();

    // ---- Intercom with a recorder, one for each device ----

    /// Asks the recorder for two-way audio. *Connects*. Returns 0 when sent. The answer reaches pfnStatus as one of the
    /// kStatusIntercom codes, and the recorder's audio pfnIntercomAudio, both on "ClientCore".
    ///
    /// An accepted intercom that ends by itself reports kStatusIntercomFailed: the recorder closed the talk, or the
    /// session with the device was lost (the device reset it, or the link to the cloud broke). A start that is still
    /// waiting for its answer when the session is lost reports kStatusIntercomTimeout. Either way the end is reported
    /// once, never after StopIntercom or Uninit, and a new start may follow at once.
    int StartIntercom(__tagNewP2PPlayParam* play, __tagNewP2pTalkParam* unused);

    /// Queues 8000 Hz 16-bit mono audio as two equal halves, without blocking. Audio is lost until the recorder has
    /// accepted the intercom. Returns -1 without an intercom, and once pfnStatus has had any code but
    /// kStatusIntercomAccepted: that intercom has ended.
    int InputIntercomData(__tagNewP2PDataParam* audio);

    /// Stops the intercom of the object's device, and sends the stop also for one that has ended by itself. Returns
    /// the send's result: 0 when sent, -1 when it could not be, or when the device has no intercom to stop.
    int StopIntercom();

    // ---- Recordings ----

    /// Searches one channel of the play record's device. *Connects, insists*; the channel is busy while it plays back,
    /// downloads or is being searched. Returns 0 when sent. The callback then runs once, on "ClientCore": with the
    /// recordings, or with null when the device refused, was silent for 25 s or was lost.
    int P2PSearchRecord(__tagNewP2PPlayParam* play, __tagNewP2pSearchRecordParam* search,
                        P2PRecordListCallback callback, void* user);

    /// Plays a stretch of recording at its own frame rate. *Connects, insists*. Returns 0 when sent, and -1 also when
    /// the channel already carries a stream. After -1 there is nothing to stop.
    ///
    /// pfnData runs on the stream's own thread and may take its time: the device is held back and no frame is dropped.
    /// pfnStatus gets kStatusConnected and kStatusPlaying on "ClientCore", and kStatusFileEnd on the stream's thread.
    /// A stream that brings nothing for 30 s, a refused one too, is asked for again from the next 10 s step of the
    /// recording, every 30 s. pfnStatus gets kStatusStreamLost each time the device refuses a request, on
    /// "ClientCore", and on the stream's thread once at each asking again at which the request before has brought no
    /// frame (it went unanswered, or was lost with the device's session) or the new one cannot be sent (the cloud or
    /// the device's session cannot be had within 15 s). A stream that comes back gets kStatusConnected and
    /// kStatusPlaying again.
    int PlaybackRecord(__tagNewP2PPlayParam* play, __tagNewP2pPlayBackParam* range);

    /// The same for a list, which is copied. Starts at the beginning of the recording that holds the range's start time
    /// (the first, for an earlier time; -1 when none does). When pfnStatus is set, each file end moves on to the next.
    int PlaybackRecord(__tagNewP2PPlayParam* play, __tagNewP2pPlayBackParam* range, __tagKvRecordParam* list);

    /// As PlaybackRecord, but frames come as fast as pfnData takes them. In place of kStatusFileEnd, pfnData gets a
    /// record without data that has kFrameEndOfDownload set; a refusal still reaches pfnStatus as kStatusStreamLost.
    /// A download that brings nothing for 30 s is taken up again just behind its last frame.
    int DownloadRecord(__tagNewP2PPlayParam* play, __tagNewP2pPlayBackParam* range);

    /// Either stops the object's playback or download, and ends a start that is still waiting. A stream ends with its
    /// device's session, so without one nothing is sent, and nor is anything once another stream or search has taken
    /// the channel since the stream or its request ended. A stop that could not go out over a session that stands is
    /// sent once more a second later, on the same terms; so either returns within 1 s, and waits besides for a
    /// callback of the stream in progress. Return 0.
    int PlaybackStop();
    int DownloadStop();

    /// Pauses (non-zero) or resumes. Returns 0 when sent; delivery follows once the device has agreed. If the
    /// device's link has ended during the pause, resuming opens it again where it left off.
    int PlaybackPause(int pause);

    /// While paused, lets frames through up to and including one video frame. Does not block. Returns 0.
    int OneByOne(int unused);

    /// Jumps to a time within the list being played; a time before the list's first recording plays from that one.
    /// *Connects, insists*: tries ten times, a second apart, so it returns within 9 s and that last try. Returns 0 when
    /// sent, and -1, changing nothing, also without a list and for a later time that no recording of the list holds.
    int PlaybackSeek(unsigned int time);

    /// Sets a PlaySpeed. *Connects, insists* as PlaybackSeek does. Each step from -1 to -4 halves the speed, without
    /// telling the device; a value above 1 is ignored. Returns 0.
    int PlaybackSpeed(int speed);

    // ---- Reading settings ----
    // Both *connect* and return 0 when sent. The callback then runs on "ClientCore", once, if the device answers well.

    /// Asks for the settings of the record's channel.
    int GetChannelName(__tagNewP2PPlayParam* play, P2PChannelInfoCallback callback, void* user);

    /// Asks a recorder for its type and disks. A device of the type "IPC" has no such record: no callback follows.
    int GetDeviceInfo(__tagNewP2PPlayParam* play, P2PDeviceInfoCallback callback, void* user);

    // ---- Changing settings ----
    // Each *connects* and returns 0 when sent. The device's answer is not reported.

    /// Sets the device's clock, and its time zone to the host's.
    int SyncTime(__tagNewP2PPlayParam* play, __tagNewP2pSyncTimeParam* time);
    /// Switches the channel's motion detection.
    int SetMotionDetenction(__tagNewP2PPlayParam* play, __tagNewP2pMotionDetenctionParam* motion);
    /// Renames the channel. The bytes of the name reach the device as they are.
    int SetChannelName(__tagNewP2PPlayParam* play, char* name);
    /// Sets a stream's resolution, numbered as in P2PStreamInfo::nNowResolution.
    int SetChannelResolution(__tagNewP2PPlayParam* play, int stream, int resolution);
    /// Sets a stream's frames per second.
    int SetChannelFrameRate(__tagNewP2PPlayParam* play, int stream, int rate);
    /// Sets the channel's codec, numbered as in __tagChannelInfo::nNowCodeType.
    int SetChannelCodeType(__tagNewP2PPlayParam* play, int codeType, bool unused);
    /// Sets the channel's two H.265 switches.
    int SetChannelH265(__tagNewP2PPlayParam* play, bool open, bool enable);
    /// Switches recording on motion.
    int SetStorageParam(__tagNewP2PPlayParam* play, __tagNewP2pStorageParam* storage);
    /// Sets the channel's scene mode.
    int SetSceneModeParam(__tagNewP2PPlayParam* play, __tagNewP2pSceneModeParam* scene);
    /// Erases the disk or memory card at that port.
    int FormatDisk(__tagNewP2PPlayParam* play, int diskPort, bool unused);
    /// Restarts the device.
    int RestartDevice(__tagNewP2PPlayParam* play);
    /// Returns the device to its factory settings.
    int ResetDevice(__tagNewP2PPlayParam* play);

    // ---- Not supported: these do nothing and return -1 ----

    int P2PLoginUserPlatform(const char* name, __tagP2PDeviceBasicInfo* device);
    int P2PLoginDevice(__tagNewP2PPlayParam* play);
    int P2PLogoutDevice();
    int P2PSearchRecord(const char* name, __tagP2PDeviceBasicInfo* device, __tagNewP2pSearchRecordParam* search,
                        P2PRecordListCallback callback, void* user);

private:
    static VantriProImplement* m_P2PImplement;

    __tagNewP2PPlayParam m_stParam;
};

static_assert(sizeof(VantriProAccess) == sizeof(__tagNewP2PPlayParam), "the object is nothing but its record");

} // namespace netaccess_p2pquorvasdk

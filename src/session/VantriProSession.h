// The session with one camera or recorder. Its commands are in commands/, a file for each subject.
// Made and used on the "ClientCore" loop; any thread may delete it.
#pragma once

#include "session/Session.h"
#include "session/media/SubSession.h"
#include "session/nat/SessionRoutes.h"

class DeviceMedia;
class VantriProSubSession;

/// The road of a session, numbered as devices are told it.
enum class SessionType { Local = 1, Cloud = 2 };

/// How the gateway reaches a device, from its device information.
struct CloudAddress {
    std::uint32_t ownLoginId = 0;
    std::uint32_t deviceLoginId = 0;
    std::uint32_t gateType = DeviceInfoResp::kGateCloud;
    /// Carried in every message as they were given.
    std::string text7;
    std::uint32_t value8 = 0;
};

/// The "percent" of a stream whose connection has been started.
constexpr int kPercentConnecting = 30;

class VantriProSession final : public Session {
public:
    /// On the cloud road. It starts mapping its UDP port at once.
    VantriProSession(const Context& context, const CloudAddress& address);
    /// On the local road. It keeps the credentials for the build that follows the link's login.
    VantriProSession(const Context& context, DeviceCredentials credentials);
    /// A built cloud session says farewell to its device. Nothing is reported for its streams and requests.
    ~VantriProSession() override;

    int BuildSession(const DeviceCredentials& credentials) override;
    int ParseTransMsg(int seq, int command, std::string_view payload) override;
    int SetDevSdkVersion(const std::string& version) override;

    SessionType Type() const { return m_nSessionType; }
    const DeviceCredentials& Credentials() const { return m_credentials; }
    SessionRoutes& Routes() const { return *m_pRoutes; }
    /// The talk-audio queues.
    DeviceMedia& Media() const { return *m_pDeviceMedia; }

    /// The stream that is filed under the key, or null.
    VantriProSubSession* FindStream(MissionKey mission) const;

    /// Files a new stream without a connection. When the key is taken, the stream that holds it is returned instead.
    VantriProSubSession& AddStream(MissionKey mission, VideoType type, int channel, int streamId = 0);

    /// How the start of a stream's connection went.
    struct StreamStart {
        /// kSuccess or kSubConnectionFailed.
        SdkResultCode code = kSuccess;
        int percent = 0;
        ConnType connType = ConnType::None;
    };

    /// Connects the stream that is filed under the key over the best route. When that fails the stream is removed.
    StreamStart ConnectStream(MissionKey mission);

private:
    class BuildSessionCallback;

    VantriProSession(const Context& context, SessionType type, DeviceCredentials credentials);

    int NotifyDevStopSession();
    void FreeSessionInt();
    void OnFileEnd(std::string_view payload) const;

    // commands/LiveVideo.cpp
    class GetStreamInfoCallback;
    class PlayLiveVideoCallback;
    int GetStreamInfo(const Command& cmd) override;
    int PlayLiveVideoStream(const Command& cmd) override;
    int StopLiveVideoStream(const Command& cmd) override;
    /// The live stream of a channel, or of the command's "channel_id". Null and a warning when there is none.
    VantriProSubSession* FindLiveStream(int channel) const;
    VantriProSubSession* FindLiveStream(const Command& cmd) const;

    // commands/LiveAudio.cpp
    class PlayLiveAudioCallback;
    int PlayLiveAudioStream(const Command& cmd) override;
    int StopLiveAudioStream(const Command& cmd) override;

    // commands/Talk.cpp
    class OpenTalkCallback;
    class NvrOpenTalkCallback;
    int OpenTalk(const Command& cmd) override;
    int CloseTalk(const Command& cmd) override;
    int NvrOpenTalk(const Command& cmd) override;
    int NvrCloseTalk(const Command& cmd) override;
    void EndTalk(VantriProSubSession& stream);

    // commands/RecordSearch.cpp
    class RecordSearchCallback;
    int RecordFileSearch(const Command& cmd) override;

    // commands/Playback.cpp
    int PlayRecordStream(const Command& cmd) override;
    int SkipRecordStream(const Command& cmd) override;
    int StopRecordStream(const Command& cmd) override;
    int DownloadRecordFile(const Command& cmd) override;
    int StopDownloadRecord(const Command& cmd) override;
    int PauseRecordStream(const Command& cmd) override;
    int RegainRecordStream(const Command& cmd) override;
    int VariableRecordFrameRate(const Command& cmd) override;

    // commands/Faces.cpp
    class UploadFaceLibCallback;
    int UploadFaceLib(const Command& cmd) override;
    int SwitchFaceMode(const Command& cmd) override;

    // commands/DeviceControl.cpp
    class PtzCallback;
    class DevUpdateCallback;
    int PTZControl(const Command& cmd) override;
    int NotifyDeviceUpdate(const Command& cmd) override;

    // commands/Parameters.cpp
    int GetDeviceParam(const Command& cmd) override;
    int SetDeviceParam(const Command& cmd) override;

    // commands/Menus.cpp
    int GetDevMainMenuBar(const Command& cmd) override;
    int GetDevSubMenuBar(const Command& cmd) override;
    int GetDevSubMenuParam(const Command& cmd) override;
    int SetDevSubMenuParam(const Command& cmd) override;
    int GetDevThirdMenuBar(const Command& cmd) override;
    int GetDevThirdMenuParam(const Command& cmd) override;
    int SetDevThirdMenuParam(const Command& cmd) override;

    const SessionType m_nSessionType;
    const DeviceCredentials m_credentials;
    std::unique_ptr<DeviceMedia> m_pDeviceMedia;
    std::unique_ptr<SessionRoutes> m_pRoutes;
};

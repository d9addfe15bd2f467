// The client's state for one device on one road: its identity, its pending requests, its streams and the dispatcher of
// the host's commands. Everything but ParseCommand belongs to the "ClientCore" loop.
#pragma once

#include "runtime/GroundMs.h"
#include "runtime/Lifetime.h"
#include "session/DeviceRequest.h"
#include "signalling/CallbackHandler.h"
#include "signalling/Records.h"

#include <array>
#include <chrono>
#include <map>
#include <memory>

class Command;
class MediaBuffer;
class SubSession;

/// The account on the device.
struct DeviceCredentials {
    std::string userName;
    std::string password;
    std::uint32_t pwdEncrypt = 0;
};

/// The time-out of most requests. It runs from the sending; answers do not renew it.
constexpr std::chrono::seconds kDeviceTimeout{30};

class Session {
public:
    /// The transport under a session: the gateway or a link on the local network. A message's sequence number, command
    /// and payload are given beside the session's template, which has none.
    class SessionCallback {
    public:
        virtual ~SessionCallback() = default;

        /// May delete the session.
        virtual void SessionBuildResultCb(const std::string& deviceId, bool ok, int code) = 0;
        virtual int SessionCloseCb(const std::string& deviceId) = 0;
        virtual int SessionSendRouterMsgCb(int routerType, int command, std::string_view payload) = 0;
        /// Above 0 when the message was sent.
        virtual int SessionSendMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload) = 0;
        /// The request number, or 0 when nothing was sent. The callback stays the session's and is called later.
        virtual std::uint64_t SessionReqMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload,
                                              bool oneShot, RequestTimeout timeout,
                                              DvClient::ReqMsgRespCallback* cb) = 0;
        virtual int SessionCancelReqMsgCb(const std::string& deviceId, std::uint64_t nReqNum) = 0;
        virtual bool SessionIsIPV6Cb() = 0;
        virtual void SessionGetGatewayAddrCb(std::string& outAddr, int& outPort) = 0;
        virtual void SessionGetTransPortCb(int& outPort) = 0;
    };

    /// What a session is given on either road. The objects outlive it.
    struct Context {
        std::string deviceId;
        /// The client's user name and role on the cloud platform.
        std::string userName;
        int clientRole;
        GroundMs* ground;
        SessionCallback& transport;
        DvClient::CallbackHandler& handler;
        MediaBuffer& mediaBuffer;
        int channelNum = 1;
    };

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    virtual ~Session();

    /// Asks the device for a session; the outcome goes to SessionBuildResultCb. Returns 0 when the request went out.
    virtual int BuildSession(const DeviceCredentials& credentials) = 0;

    /// Runs one JSON command on the loop and waits; any thread. Returns 0 when its message went out, else -1.
    /// A session that is not built yet starts its build instead, and the caller has to send the command again.
    int ParseCommand(std::string_view jsonReq);

    /// Takes a message of the device that answers no request. The handler may delete the session. Returns 0.
    virtual int ParseTransMsg(int seq, int command, std::string_view payload) = 0;

    /// Takes "a.b.c.d". From c = 3 on, a device plays live video for a cloud session that is not built.
    virtual int SetDevSdkVersion(const std::string& /*version*/) { return -1; }

    const std::string& DeviceId() const { return m_tTransMsg.deviceId; }
    std::uint32_t OwnLoginId() const { return m_tTransMsg.senderId; }
    void SetOwnLoginId(std::uint32_t id) { m_tTransMsg.senderId = id; }
    std::uint32_t DeviceLoginId() const { return m_tTransMsg.receiverId; }
    /// With 0 the session says no farewell to the device.
    void SetDeviceLoginId(std::uint32_t id) { m_tTransMsg.receiverId = id; }
    bool IsBuilt() const { return m_bIsBuilt; }

    GroundMs* Ground() const { return m_pGround; }
    SessionCallback& Transport() const { return m_transport; }
    bool IsIPV6() const { return m_transport.SessionIsIPV6Cb(); }
    DvClient::CallbackHandler& Handler() const { return m_handler; }

    /// Hands an event to the handler, which may delete any stream or the session itself.
    void Report(const std::string& event, EventSlot slot = EventSlot::Ordinary) const;
    Lifetime::Watcher Watch() const { return m_lifetime.Watch(); }

    /// Sends a message that has no answer. Returns 0, or -1 when it was not sent.
    int Send(DeviceMsg type, std::string_view payload);

    template <class Record, class = decltype(&Record::writeTo)>
    int Send(DeviceMsg type, const Record& record)
    {
        return Send(type, tars::Encode(record));
    }

    /// Sends a request and files it. Returns 0, or -1 when it was not sent: the request is then deleted uncalled.
    int Request(DeviceMsg type, std::string_view payload, std::unique_ptr<DeviceRequest> request,
                RequestTimeout timeout = kDeviceTimeout);

    template <class Record, class = decltype(&Record::writeTo)>
    int Request(DeviceMsg type, const Record& record, std::unique_ptr<DeviceRequest> request,
                RequestTimeout timeout = kDeviceTimeout)
    {
        return Request(type, tars::Encode(record), std::move(request), timeout);
    }

    /// The number under which the latest Request was filed, for an owner that may have to cancel it; 0 when it failed.
    std::uint64_t LastReqNum() const { return m_nLastReqNum; }

    /// Deletes a request, which cancels it.
    void RemoveReqMission(std::uint64_t nReqNum);
    /// The first pending request of a mission, or 0.
    std::uint64_t GetReqNumByMission(MissionKey mission) const;
    /// Removes every pending request of a mission. Nothing is reported for them.
    void CancelMission(MissionKey mission);
    /// Whether a stream or a pending request holds the key.
    bool IsMissionBusy(MissionKey mission) const;

    /// Files a stream. Returns 0, or -1 when the key is taken: the new one is then deleted.
    int AddSubSession(MissionKey mission, std::unique_ptr<SubSession> subSession);
    /// Deletes a stream with its connection. Nothing is reported.
    void RemoveSubSession(MissionKey mission);
    SubSession* GetSubSession(MissionKey mission) const;

    static constexpr MissionKey GetLiveMission(int channel) { return MakeMissionKey(100, channel); }
    static constexpr MissionKey GetRecordPlayMission(int channel) { return MakeMissionKey(300, channel); }
    static constexpr MissionKey GetRecordDownMission(int channel) { return MakeMissionKey(400, channel); }
    static constexpr MissionKey GetFaceLibMission() { return MakeMissionKey(500, 0); }
    static constexpr MissionKey GetNvrTalkMission() { return MakeMissionKey(600, 0); }

protected:
    explicit Session(const Context& context);

    /// Streams and requests use the subclass, so its destructor deletes them while it is still whole.
    void ClearSubSessions();
    void ClearReqMissions();

    // The commands. Each returns 0 when its message went out, and otherwise -1.
    virtual int GetStreamInfo(const Command& cmd) = 0;
    virtual int PlayLiveVideoStream(const Command& cmd) = 0;
    virtual int StopLiveVideoStream(const Command& cmd) = 0;
    virtual int PlayLiveAudioStream(const Command& cmd) = 0;
    virtual int StopLiveAudioStream(const Command& cmd) = 0;
    virtual int OpenTalk(const Command& cmd) = 0;
    virtual int CloseTalk(const Command& cmd) = 0;
    virtual int NvrOpenTalk(const Command& cmd) = 0;
    virtual int NvrCloseTalk(const Command& cmd) = 0;
    virtual int RecordFileSearch(const Command& cmd) = 0;
    virtual int PlayRecordStream(const Command& cmd) = 0;
    /// A recording is kept flowing by its stream's own pacing, never by the host.
    virtual int ContinueRecordStream(const Command& /*cmd*/) { return -1; }
    virtual int SkipRecordStream(const Command& cmd) = 0;
    virtual int StopRecordStream(const Command& cmd) = 0;
    virtual int DownloadRecordFile(const Command& cmd) = 0;
    virtual int StopDownloadRecord(const Command& cmd) = 0;
    virtual int PTZControl(const Command& cmd) = 0;
    virtual int GetDeviceParam(const Command& cmd) = 0;
    virtual int SetDeviceParam(const Command& cmd) = 0;
    virtual int NotifyDeviceUpdate(const Command& cmd) = 0;
    virtual int PauseRecordStream(const Command& cmd) = 0;
    virtual int RegainRecordStream(const Command& cmd) = 0;
    virtual int VariableRecordFrameRate(const Command& cmd) = 0;
    virtual int UploadFaceLib(const Command& cmd) = 0;
    virtual int SwitchFaceMode(const Command& cmd) = 0;
    virtual int GetDevMainMenuBar(const Command& cmd) = 0;
    virtual int GetDevSubMenuBar(const Command& cmd) = 0;
    virtual int GetDevSubMenuParam(const Command& cmd) = 0;
    virtual int SetDevSubMenuParam(const Command& cmd) = 0;
    virtual int GetDevThirdMenuBar(const Command& cmd) = 0;
    virtual int GetDevThirdMenuParam(const Command& cmd) = 0;
    virtual int SetDevThirdMenuParam(const Command& cmd) = 0;

    bool m_bIsBuilt = false;
    bool m_bIsBuilding = false;
    /// The routing fields of every message to the device.
    TransMessage m_tTransMsg;
    std::array<int, 4> m_nDevSdkVer{};
    const std::string m_strUserName;
    const int m_clientRole;

private:
    int ParseCommandInt(std::string_view jsonReq);
    int Dispatch(const std::string& name, const Command& cmd);
    int BuildSessionFor(const Command& cmd);
    int NextSeq();
    int AddReqMission(std::uint64_t nReqNum, std::unique_ptr<DeviceRequest> request);

    GroundMs* const m_pGround;
    SessionCallback& m_transport;
    DvClient::CallbackHandler& m_handler;
    std::uint32_t m_nSeq = 0;
    std::uint64_t m_nLastReqNum = 0;
    std::map<std::uint64_t, std::unique_ptr<DeviceRequest>> m_mapReqMission;
    std::map<MissionKey, std::unique_ptr<SubSession>> m_mapSubSession;
    Lifetime m_lifetime;
};

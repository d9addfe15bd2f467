// One device session on a loop of its own, between a transport that only records and a handler that only collects.
// The test plays the device: it takes what was sent and answers by hand. Called from the test's thread or the loop.
#pragma once

#include "runtime/ServerMs.h"
#include "session/VantriProSession.h"
#include "session/media/MediaBuffer.h"
#include "session/nat/GlbUdpMgr.h"
#include "support/Inbox.h"

#include <atomic>

struct SentMessage {
    TransMessage routing;
    int seq = 0;
    int command = 0;
    std::string payload;
    /// Both are 0 for a message that has no answer.
    std::uint64_t nReqNum = 0;
    RequestTimeout timeout{0};
};

class SessionRig : private Session::SessionCallback, private DvClient::CallbackHandler {
public:
    static constexpr const char* kDeviceId = "DEV";
    static constexpr std::uint32_t kOwnLoginId = 7;
    static constexpr std::uint32_t kDeviceLoginId = 9;

    SessionRig();
    ~SessionRig() override;

    /// Each replaces the session with a new one that is not built. Its streams connect to a port that accepts them and
    /// sends nothing.
    void OpenLocal();
    void OpenCloud();
    /// Builds the session and forgets the messages and events of that.
    void Build();
    void Close();

    /// Runs {"cmd":<name>,<members>} and returns the command's result.
    int Run(std::string_view name, std::string_view members = {});
    /// The same, for a command that must send one message. Its command is 0 when it did not.
    SentMessage Ask(std::string_view name, std::string_view members = {});

    /// Each returns false, as a link would drop it, when the request is not pending.
    bool Answer(const SentMessage& request, int command, std::string_view payload = {});
    bool TimeOut(const SentMessage& request);
    void Push(int command, std::string_view payload);

    /// The events of the handler's ordinary slot so far, which are then forgotten.
    std::vector<std::string> TakeEvents();
    std::size_t Pending();
    bool HasStream(MissionKey mission);
    void OnLoop(const std::function<void()>& work) { GroundMsRun(m_pGround.get(), work); }

    MediaBuffer mediaBuffer;
    std::unique_ptr<VantriProSession> session;

    Inbox<SentMessage> sent;
    Inbox<std::string> events;
    Inbox<std::string> downloadEvents;
    /// Runs inside each message call of the handler, after the event was collected.
    std::function<void(const std::string& event)> onEvent;
    /// Stands for both frame calls of the handler.
    std::function<int(const MediaFrameInfo& frame, const char* deviceId, int channel, bool download)> onFrame;

    /// While false, nothing can be sent.
    std::atomic<bool> roadIsUp{true};
    /// While true, no stream's connection can be started.
    std::atomic<bool> isIPV6{false};
    std::atomic<int> transPort{0};
    /// Media connections that have arrived so far.
    std::atomic<int> connections{0};

private:
    template <class Form>
    void Open(const Form& form);
    bool Deliver(const SentMessage& request, bool timedOut, int command, std::string_view payload);
    void Collect(Inbox<std::string>& inbox, const std::string& event);

    void SessionBuildResultCb(const std::string& deviceId, bool ok, int code) override;
    int SessionCloseCb(const std::string&) override { return -1; }
    int SessionSendRouterMsgCb(int, int, std::string_view) override { return -1; }
    int SessionSendMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload) override;
    std::uint64_t SessionReqMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload, bool oneShot,
                                  RequestTimeout timeout, DvClient::ReqMsgRespCallback* cb) override;
    int SessionCancelReqMsgCb(const std::string& deviceId, std::uint64_t nReqNum) override;
    bool SessionIsIPV6Cb() override { return isIPV6; }
    void SessionGetGatewayAddrCb(std::string& outAddr, int& outPort) override;
    void SessionGetTransPortCb(int& outPort) override { outPort = transPort; }

    int LocalPushMediaOpt(const MediaFrameInfo* frame, const char* deviceId, int channel) override
    {
        return onFrame ? onFrame(*frame, deviceId, channel, false) : 0;
    }
    int LocalPushDownloadMediaOpt(const MediaFrameInfo* frame, const char* deviceId, int channel) override
    {
        return onFrame ? onFrame(*frame, deviceId, channel, true) : 0;
    }
    void LocalPushMessageOpt(const std::string& message) override { Collect(events, message); }
    void LocalPushDownloadMessageOpt(const std::string& message) override { Collect(downloadEvents, message); }

    GroundMsPtr m_pGround;
    ServerMsPtr m_pMediaPort;
    Endpoint m_mediaAddress;
    std::vector<ClientMsPtr> m_mediaLinks;
    std::map<std::uint64_t, DvClient::ReqMsgRespCallback*> m_pending;
    std::uint64_t m_nLastReqNum = 0;
};

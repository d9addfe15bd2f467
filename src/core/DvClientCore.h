// The client core: it owns the "ClientCore" loop and everything on it, the links, the local search and the device
// sessions, and keeps itself logged in to the cloud. Its commands are in CloudRoad.cpp and LocalRoad.cpp.
#pragma once

#include "core/LinkCallbacks.h"
#include "core/SessionCallbacks.h"
#include "core/SessionManager.h"
#include "session/media/MediaBuffer.h"

#include <atomic>
#include <set>

constexpr const char* kClientCoreVersion = "1.0.3.38";

/// Who logs in, and where.
struct CloudLogin {
    std::string userName = "local";
    std::string regionDomain;
    std::uint16_t regionPort = 0;
    int clientRole = 0;
    bool isUseSSL = false;
    std::string firmwareVersion;
    std::string hardwareVersion;
};

/// The public operations may be called on any thread. Each does its work in one loop call, so a session cannot go
/// away between its lookup and its use; each returns 0 or -1, and fails unless the core is started.
/// Everything private belongs to the loop.
class DvClientCore {
public:
    DvClientCore() = default;
    ~DvClientCore() { Destroy(); }
    DvClientCore(const DvClientCore&) = delete;
    DvClientCore& operator=(const DvClientCore&) = delete;

    /// Starts the threads and makes the objects. Fails on a core that is initialised; after any other failure nothing
    /// is left and it may be tried again.
    int Init(DvClient::CallbackHandler& handler);
    /// After Init: starts the local search and admits the other operations.
    int Start();
    /// Ends all network activity and every session. No handler call follows.
    int Stop();
    /// Stops, frees everything and ends the threads. Never on the loop, nor beside another host thread's call.
    void Destroy();

    /// Drops the links and sessions of any earlier login. A failure is not retried.
    int LoginPlatform(const CloudLogin& login);

    int SendCommandByCloud(const std::string& deviceId, std::string_view jsonReq);
    int DeleteCloudSession(const std::string& deviceId);

    int SendCommandByLocal(const std::string& deviceId, std::string_view jsonReq);
    int ConnectToLocalDevice(const std::string& deviceId, const std::string& devIp, std::uint16_t devTcpPort);
    /// Deletes the session and the link; fails when there is no link.
    int DeleteLocalSession(const std::string& deviceId);

    /// Runs the work on the table of the local search and returns its result.
    int WithLocalDevices(const std::function<int(LocalDeviceTable&)>& work);

    // These two do not wait for the loop.
    MediaBuffer& TalkQueues() { return m_mediaBuffer; }
    /// Null unless the core is started.
    DvClient::CallbackHandler* Handler() const { return m_bStarted ? m_pHandler : nullptr; }

    /// Any thread. False when the core is not started or the work throws.
    bool RunOnCore(const std::function<void()>& work) { return m_bStarted && GroundMsRun(m_pGround.get(), work); }
    bool IsCoreThread() const { return GroundMsIsLoopThread(m_pGround.get()); }

private:
    friend class RegionCallback;
    friend class GatewayCallback;
    friend class LocalDevCallback;
    friend class LocalSearchCallback;
    friend class CoreSessionCallback;
    friend class CloudSessionCallback;
    friend class LocalSessionCallback;
    class GetDeviceInfoCallback;

    struct Server {
        std::string host;
        std::uint16_t port = 0;
    };

    /// What the region server and the gateway have told.
    struct Servers {
        Server gateway;
        Server mapping;
        Server relay;
        std::uint16_t transPort = 0;
    };

    // DvClientCore.cpp
    bool StartThreads();
    void CreateLoopObjects(const std::string& localIp);
    void StopInt();
    int OnLoop(const std::function<int()>& work);
    Session::Context SessionContext(const std::string& deviceId, Session::SessionCallback& transport);
    void ReportLogin(int code, int percent);
    void ReportSessionStatus(const std::string& deviceId, int code);

    // CloudRoad.cpp
    int ConnectToCloud();
    /// Drops the links, the sessions and the requests of the cloud road, and a scheduled reconnect.
    void LeaveCloud();
    /// Leaves the cloud, schedules the next attempt and reports the failure.
    void RetryLogin(int code);
    void CooldownToCloud();
    void ReconnectTimerCb();
    int BuildCloudSessionInt(std::string_view jsonReq);
    int GetDeviceInfoInt(const std::string& deviceId, std::string_view jsonReq);
    /// Returns -1, and deletes the callback, when the request was not sent.
    int AddReqMission(std::uint64_t nReqNum, std::unique_ptr<DvClient::ReqMsgRespCallback> callback);
    void RemoveReqMission(std::uint64_t nReqNum);
    /// Files a session and gives it the command that starts its build.
    int CreateCloudSession(const std::string& deviceId, const DeviceInfoResp& info, std::string_view jsonReq);

    // LocalRoad.cpp
    int BuildLocalSessionInt(std::string_view jsonReq);
    int DeleteLocalSessionInt(const std::string& deviceId);
    ClientToLocalDev* FindLocalDevLink(const std::string& deviceId);

    std::atomic<bool> m_bInitialised{false};
    std::atomic<bool> m_bStarted{false};
    DvClient::CallbackHandler* m_pHandler = nullptr;
    std::optional<SocketLibraryUse> m_socketLibrary;
    GroundMsPtr m_pGround;
    DnsEventPtr m_pResolver;
    MediaBuffer m_mediaBuffer;

    RegionCallback m_regionCallback{*this};
    GatewayCallback m_gatewayCallback{*this};
    LocalDevCallback m_localDevCallback{*this};
    LocalSearchCallback m_localSearchCallback{*this};
    CloudSessionCallback m_cloudSessionCallback{*this};
    LocalSessionCallback m_localSessionCallback{*this};

    std::optional<LocalSearch> m_localSearch;
    std::optional<ClientToRegion> m_region;
    std::optional<ClientToGateway> m_gateway;
    std::optional<Timer> m_reconnectTimer;
    std::map<std::string, ClientToLocalDev> m_localDevLinkTable;
    SessionManager m_sessions;

    CloudLogin m_login;
    Servers m_servers;
    bool m_bLanded = false;
    /// Reconnects scheduled since the last login at the gateway.
    int m_nReconnectCount = 0;
    /// The devices whose information has been asked for; their commands fail meanwhile.
    std::set<std::string> m_deviceInfoPending;
    std::map<std::uint64_t, std::unique_ptr<DvClient::ReqMsgRespCallback>> m_reqMissionTable;
};

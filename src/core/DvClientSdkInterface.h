// The client core as its user sees it: cloud login, device commands, the local search and talk audio.
#pragma once

#include "signalling/CallbackHandler.h"

#include <cstdint>
#include <functional>
#include <string>

enum ClientRole {
    CLIENT_ROLE_USER_ANDROID = 2,
    CLIENT_ROLE_USER_IOS = 3,
    CLIENT_ROLE_USER_VMS = 4,
    CLIENT_ROLE_USER_OCX = 5,
    CLIENT_ROLE_USER_H5 = 6,
};

namespace DvClient {

/// Every operation may be called from any thread and from inside a handler call. Most wait for "ClientCore", so
/// their caller must hold no lock that the handler takes. None throws. Results are 0 for success and -1 for failure;
/// a null argument fails, and so does any call before SdkInit.
class DvClientSdkInterface {
public:
    /// The one object of the process, made on first use; null when memory runs out.
    static DvClientSdkInterface* CreateSdkImpl();

    /// Destroys that object, if there is one, and ends its threads: no handler call runs after it returns.
    /// Never from a handler call, and never beside another call of the interface or CreateSdkImpl.
    static void DestroySdkImpl();

    virtual ~DvClientSdkInterface() = default;

    /// Starts the core and the local search. Works once for each object; a call that failed for lack of threads or
    /// descriptors may be made again.
    virtual int SdkInit(CallbackHandler* handler) = 0;

    /// Starts logging in, in place of any earlier login. From then on the core reconnects by itself and reports with
    /// "login" events. On -1 nothing was started and nothing is retried. isUseSSL only selects the servant names.
    virtual int LoginPlatform(const char* strUserName, const char* strRegionDomain, int clientRole,
                              std::string strClientFirmVer, std::string strClientHardwareVer, std::uint16_t nRegionPort,
                              int isUseSSL) = 0;

    /// Opens the local-network link of a device, unless it is open already.
    virtual int ConnectToLocalDevice(const char* deviceId, const char* devIp, std::uint16_t devTcpPort) = 0;

    /// Always fails.
    virtual int Reserved(std::uint32_t, std::uint32_t, std::uint32_t) = 0;

    /// Runs a JSON command in the device's cloud or local-network session. Where that is not built yet, the command
    /// only starts the build and is not run: send it again after the "session_status" event with code 0.
    virtual int SendCommandByCloud(const char* deviceId, const char* jsonReq) = 0;
    virtual int SendCommandByLocal(const char* deviceId, const char* jsonReq) = 0;

    /// Fails when there is no such session.
    virtual int DeleteCloudSession(const char* deviceId) = 0;
    /// Deletes the session and its link; fails when there is no link.
    virtual int DeleteLocalSession(const char* deviceId) = 0;

    /// The devices that answered the local search. Each fails, leaving outJson alone, when it finds none.
    virtual int GetLocalDevice(const char* deviceId, std::string& outJson) = 0;
    virtual void DeleteLocalDevice(const char* deviceId) = 0;
    virtual int GetAllLocalDevice(std::string& outJson) = 0;
    virtual int DeleteAllLocalDevice() = 0;

    /// Queues talk audio for a device that has a session, without waiting for "ClientCore".
    virtual int PutMediaFrame(const char* deviceId, int channel, const char* data, int len) = 0;

    /// The debug lines are written while the value is exactly 1. Returns the value; works before SdkInit too.
    virtual int EnableDebugLog(int enable) = 0;

    /// Writes the pictures of a face-recognition blob into picPath and reports what it holds, on the calling thread.
    virtual void ParseFaceInfo(const char* deviceId, int channel, const char* picPath, const char* data,
                               int dataLen) = 0;

    /// Runs the work on "ClientCore" and waits, so that no handler call falls between its steps. False when the core
    /// is not running or the work throws.
    virtual bool RunOnCore(const std::function<void()>& work) = 0;
    virtual bool IsCoreThread() const = 0;
};

} // namespace DvClient

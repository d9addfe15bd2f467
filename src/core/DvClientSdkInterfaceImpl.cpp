// The one implementation of the interface: it checks the caller's pointers, keeps exceptions in, and asks the core.
#include "core/DvClientSdkInterface.h"

#include "core/DvClientCore.h"
#include "core/FaceInfo.h"
#include "platform/Guarded.h"
#include "signalling/DebugLog.h"

namespace {

/// The work's result; -1 when one of the pointers is null or the work throws.
template <class Work>
int Checked(std::initializer_list<const void*> pointers, Work work)
{
    for (const void* pointer : pointers) {
        if (!pointer)
            return REFUSE("null argument!");
    }
    int result = -1;
    RunGuarded([&] { result = work(); });
    return result;
}

const char* RoleName(int clientRole)
{
    switch (clientRole) {
    case CLIENT_ROLE_USER_ANDROID:
        return "CLIENT_ROLE_USER_ANDROID";
    case CLIENT_ROLE_USER_IOS:
        return "CLIENT_ROLE_USER_IOS";
    case CLIENT_ROLE_USER_VMS:
        return "CLIENT_ROLE_USER_VMS";
    case CLIENT_ROLE_USER_OCX:
        return "CLIENT_ROLE_USER_OCX";
    case CLIENT_ROLE_USER_H5:
        return "CLIENT_ROLE_USER_H5";
    default:
        return "not support";
    }
}

class DvClientSdkInterfaceImpl final : public DvClient::DvClientSdkInterface {
public:
    // Until the core has stopped, the handler may still call this object, so it has to be whole.
    ~DvClientSdkInterfaceImpl() override { m_core.Destroy(); }

    int SdkInit(DvClient::CallbackHandler* handler) override
    {
        return Checked({handler}, [&] {
            if (m_core.Init(*handler) == 0)
                return m_core.Start();
            LOG_ERROR("sdk init failed!");
            return -1;
        });
    }

    int LoginPlatform(const char* strUserName, const char* strRegionDomain, int clientRole,
                      std::string strClientFirmVer, std::string strClientHardwareVer, std::uint16_t nRegionPort,
                      int isUseSSL) override
    {
        return Checked({strUserName, strRegionDomain}, [&] {
            LOG_DEBUG("Drevano user sdk version: %s, date: %d.%d.%d", kClientCoreVersion, 2021, 11, 23);
            LOG_DEBUG("strUserName: %s, strRegionDomain: %s, nRegionPort: %d, isUseSSL: %d, strClientFirmVer: %s, "
                      "strClientHardwareVer: %s",
                      strUserName, strRegionDomain, nRegionPort, isUseSSL, strClientFirmVer.c_str(),
                      strClientHardwareVer.c_str());
            LOG_DEBUG("clientRole is %s", RoleName(clientRole));
            return m_core.LoginPlatform({strUserName, strRegionDomain, nRegionPort, clientRole, isUseSSL != 0,
                                         std::move(strClientFirmVer), std::move(strClientHardwareVer)});
        });
    }

    int ConnectToLocalDevice(const char* deviceId, const char* devIp, std::uint16_t devTcpPort) override
    {
        return Checked({deviceId, devIp}, [&] { return m_core.ConnectToLocalDevice(deviceId, devIp, devTcpPort); });
    }

    int Reserved(std::uint32_t, std::uint32_t, std::uint32_t) override { return -1; }

    int SendCommandByCloud(const char* deviceId, const char* jsonReq) override
    {
        return Checked({deviceId, jsonReq}, [&] { return m_core.SendCommandByCloud(deviceId, jsonReq); });
    }

    int SendCommandByLocal(const char* deviceId, const char* jsonReq) override
    {
        return Checked({deviceId, jsonReq}, [&] { return m_core.SendCommandByLocal(deviceId, jsonReq); });
    }

    int DeleteCloudSession(const char* deviceId) override
    {
        return Checked({deviceId}, [&] { return m_core.DeleteCloudSession(deviceId); });
    }

    int DeleteLocalSession(const char* deviceId) override
    {
        return Checked({deviceId}, [&] { return m_core.DeleteLocalSession(deviceId); });
    }

    int GetLocalDevice(const char* deviceId, std::string& outJson) override
    {
        return AskSearch({deviceId}, [&](auto& devices) { return devices.GetLocalDeviceJson(deviceId, outJson); });
    }

    void DeleteLocalDevice(const char* deviceId) override
    {
        AskSearch({deviceId}, [&](auto& devices) { return devices.DeleteLocalDevice(deviceId); });
    }

    int GetAllLocalDevice(std::string& outJson) override
    {
        return AskSearch({}, [&](auto& devices) { return devices.GetAllLocalDevice(outJson); });
    }

    int DeleteAllLocalDevice() override
    {
        return AskSearch({}, [](auto& devices) { return devices.DeleteAllLocalDevice(); });
    }

    int PutMediaFrame(const char* deviceId, int channel, const char* data, int len) override
    {
        if (len < 0)
            return -1;
        return Checked({deviceId, data}, [&] {
            const std::string_view frame(data, static_cast<std::size_t>(len));
            return m_core.TalkQueues().PutMediaFrame(deviceId, /*type*/ 0, channel, frame);
        });
    }

    int EnableDebugLog(int enable) override
    {
        LOG_DEBUG("enable log: %d", enable);
        SetDebugLogSwitch(enable);
        return enable;
    }

    void ParseFaceInfo(const char* deviceId, int channel, const char* picPath, const char* data, int dataLen) override
    {
        DvClient::CallbackHandler* const handler = m_core.Handler();
        if (!handler)
            return;
        RunGuarded([&] {
            DvClient::ParseFaceInfo(deviceId, channel, picPath, data, dataLen,
                                    [handler](const std::string& json) { handler->LocalPushMessageOpt(json); });
        });
    }

    bool RunOnCore(const std::function<void()>& work) override { return m_core.RunOnCore(work); }
    bool IsCoreThread() const override { return m_core.IsCoreThread(); }

private:
    template <class Work>
    int AskSearch(std::initializer_list<const void*> pointers, Work work)
    {
        return Checked(pointers, [&] { return m_core.WithLocalDevices(work); });
    }

    DvClientCore m_core;
};

/// A plain pointer: were it freed at exit, a host that never destroys the interface would join threads there.
DvClient::DvClientSdkInterface* g_pSdkImpl = nullptr;

} // namespace

DvClient::DvClientSdkInterface* DvClient::DvClientSdkInterface::CreateSdkImpl()
{
    if (!g_pSdkImpl)
        RunGuarded([] { g_pSdkImpl = std::make_unique<DvClientSdkInterfaceImpl>().release(); });
    return g_pSdkImpl;
}

void DvClient::DvClientSdkInterface::DestroySdkImpl()
{
    const std::unique_ptr<DvClientSdkInterface> sdk(std::exchange(g_pSdkImpl, nullptr));
}

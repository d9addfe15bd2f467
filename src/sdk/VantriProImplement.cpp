// The implementation's start and end.

#include "sdk/VantriProImplement.h"

#include "platform/Settings.h"
#include "platform/ZpLog.h"
#include "sdk/startup/Identity.h"
#include "sdk/startup/IniFile.h"
#include "sdk/startup/PublicAddress.h"

#include <new>

namespace netaccess_p2pquorvasdk {

namespace {

constexpr std::uint16_t kRegionPort = 35008;
constexpr int kWithoutTls = 0;

DvClient::DvClientSdkInterface* CreateCore()
{
    DvClient::DvClientSdkInterface* sdk = DvClient::DvClientSdkInterface::CreateSdkImpl();
    if (!sdk)
        throw std::bad_alloc();
    return sdk;
}

template <class Task>
void CancelAll(const TaskMap<Task>& tasks)
{
    for (const auto& task : tasks.All())
        task->Cancel();
}

} // namespace

void VantriProImplement::CoreDeleter::operator()(DvClient::DvClientSdkInterface* sdk) const
{
    sdk->DeleteAllLocalDevice();
    DvClient::DvClientSdkInterface::DestroySdkImpl();
}

VantriProImplement::VantriProImplement() : m_pSdk(CreateCore()), m_sender(*m_pSdk), m_searchDeviceTask(m_sender) {}

VantriProImplement::~VantriProImplement()
{
    // The core goes first: until its thread has ended it calls the handler, which uses every other member.
    m_pSdk.reset();
}

int VantriProImplement::InitP2P()
{
    // A new login would take the gateway link away, and every session with it.
    if (m_bLoginStarted)
        return 0;

    std::string localIp;
    probeLocalIp(localIp);
    {
        const std::lock_guard<std::mutex> lock(m_localIpMutex);
        m_strLocalIp = localIp;
    }
    m_pSdk->SdkInit(this);

    const std::filesystem::path iniPath = iniFilePath();
    const std::string clientVersion = addClientPrefix(readIniValue(iniPath, "version", "Unknown"));
    const std::string publicIp = getPublicIp();
    const std::string userName = addClientPrefix(isIpv4Text(publicIp) ? publicIp : localIp);
    const std::string hardwareVersion = getOsProductName();
    const std::string domain = readIniValue(iniPath, "domain", Settings::RegionHost());
    SDK_TRACE("UserName:%s,ClientVersion:%s,HardWareVersion:%s,Domain:%s", userName.c_str(), clientVersion.c_str(),
              hardwareVersion.c_str(), domain.c_str());

    m_sender.SetLoginExpected(true);
    const int result = m_pSdk->LoginPlatform(userName.c_str(), domain.c_str(), CLIENT_ROLE_USER_VMS, clientVersion,
                                             hardwareVersion, kRegionPort, kWithoutTls);
    m_bLoginStarted = result == 0;
    if (!m_bLoginStarted)
        m_sender.SetLoginExpected(false);
    return result;
}

void VantriProImplement::StopAllTasks()
{
    // From here on no request gets as far as a callback or a thread.
    m_sender.Close();
    m_searchDeviceTask.Cancel();
    m_pSdk->RunOnCore([this] {
        CancelAll(m_mapStatusTask);
        CancelAll(m_mapParamTask);
        CancelAll(m_mapSearchRecordTask);
        for (const auto& task : m_mapIntercomTask.All())
            task->StopTask();
        for (const auto& task : m_mapLiveTask.All())
            RetireStream(task);
    });
    JoinRetired(TaskMap<VantriProTask>::Any);
    m_searchDeviceTask.DestroyThread();
}

bool VantriProImplement::IsInCallback() const
{
    return ThreadLib::Thread::IsTaskThread() || m_pSdk->IsCoreThread();
}

} // namespace netaccess_p2pquorvasdk

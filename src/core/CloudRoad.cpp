// The client core on the cloud road: staying logged in, and finding the device of a command that has no session.
#include "core/DvClientCore.h"

#include "platform/Random.h"
#include "session/nat/GlbUdpMgr.h"
#include "signalling/Json.h"
#include "signalling/TryDecode.h"

#include <cinttypes>

namespace {

/// After this many reconnects in a row the servers are taken to be down, and are asked less often.
constexpr int kQuickReconnects = 11;
constexpr std::chrono::seconds kQuickReconnectDelay{2};
constexpr std::chrono::seconds kSlowReconnectDelay{22};
/// Up to one less than this many seconds are added, so that clients do not all come back at once.
constexpr std::uint32_t kReconnectSpread = 5;

constexpr std::chrono::seconds kDeviceInfoTimeout{30};
/// The "session_status" of a device for which no session could be made.
constexpr int kDeviceInfoFailed = 400;

/// The information in the gateway's answer, when it says that the device can be reached.
std::optional<DeviceInfoResp> JudgeDeviceInfo(const std::string& deviceId, bool bIsTimeout, int nType,
                                              std::string_view payload)
{
    if (bIsTimeout || nType != kRouterDeviceInfoResp) {
        LOG_DEBUG("device: %s get login info %s!", deviceId.c_str(), bIsTimeout ? "timeout" : "failed");
        return std::nullopt;
    }
    if (payload.empty()) {
        LOG_ERROR("parse device info failed!");
        LogPrintHex(payload.data(), payload.size());
        return std::nullopt;
    }

    // A record that breaks off is still good when it got as far as its gate type.
    DeviceInfoResp info;
    if (TryDecoding([&] { tars::TarsInputStream(payload).read(info, 0, true); }) && info.sdkVersion.empty()) {
        LOG_ERROR("Getclientinfo error, client sdk version is NULL!");
        return std::nullopt;
    }
    LOG_DEBUG("device login %u|%u|%u|%s|%u|%s", info.deviceLoginId, info.value5, info.gateType, info.text3.c_str(),
              info.value4, info.sdkVersion.c_str());
    if (info.gateType != DeviceInfoResp::kGateCloud) {
        LOG_WARNING("unknown gate type: %u", info.gateType);
        return std::nullopt;
    }
    return info;
}

} // namespace

/// Waits for a device's information, and keeps the command that will start the build of its session.
class DvClientCore::GetDeviceInfoCallback final : public DvClient::ReqMsgRespCallback {
public:
    GetDeviceInfoCallback(std::string deviceId, std::string_view jsonReq, DvClientCore& core)
        : m_strDeviceId(std::move(deviceId)), m_jsonReq(jsonReq), m_core(core)
    {
    }

    ~GetDeviceInfoCallback() override
    {
        if (GetReqNum() != 0)
            m_core.m_gateway->CancelRequest(GetReqNum());
    }

    void ReqMsgRespProcessCb(std::uint64_t nReqNum, bool bIsTimeout, int nType, std::string_view payload) override
    {
        LOG_DEBUG("GetDeviceInfoCallback nReqNum: %" PRIu64 ", bIsTimeout: %d, nType: %x", nReqNum, bIsTimeout, nType);

        // The request ends first, this object with it, so that a handler which hears of a failure can try again.
        DvClientCore& core = m_core;
        const std::string deviceId = std::move(m_strDeviceId);
        const std::string jsonReq = std::move(m_jsonReq);
        core.m_deviceInfoPending.erase(deviceId);
        core.RemoveReqMission(nReqNum);

        if (core.m_sessions.GetCloudSession(deviceId))
            return LOG_WARNING("device: %s has built session!", deviceId.c_str());
        const auto info = JudgeDeviceInfo(deviceId, bIsTimeout, nType, payload);
        if (!info || core.CreateCloudSession(deviceId, *info, jsonReq) != 0)
            core.ReportSessionStatus(deviceId, kDeviceInfoFailed);
    }

private:
    std::string m_strDeviceId;
    std::string m_jsonReq;
    DvClientCore& m_core;
};

int DvClientCore::LoginPlatform(const CloudLogin& login)
{
    return OnLoop([&] {
        LeaveCloud();
        m_login = login;
        return ConnectToCloud();
    });
}

int DvClientCore::ConnectToCloud()
{
    return m_region->AsynConnectToRegion(m_login.regionDomain, m_login.regionPort, m_login.isUseSSL);
}

void DvClientCore::LeaveCloud()
{
    m_bLanded = false;
    m_reconnectTimer->Stop();
    m_region->Disconnect();
    m_gateway->Disconnect();
    m_sessions.ClearCloudSessions();
    m_reqMissionTable.clear();
    m_deviceInfoPending.clear();
    GlbUdpMgr::ResetNatInfo();
}

void DvClientCore::RetryLogin(int code)
{
    LOG_DEBUG("nErrCode: %d", code);
    LeaveCloud();
    CooldownToCloud();
    ReportLogin(code, 0);
}

void DvClientCore::CooldownToCloud()
{
    const std::chrono::seconds least =
        m_nReconnectCount < kQuickReconnects ? kQuickReconnectDelay : kSlowReconnectDelay;
    const std::chrono::seconds delay = least + std::chrono::seconds(RandomBelow(kReconnectSpread));
    LOG_DEBUG("Reconnect cloud after %d seconds", static_cast<int>(delay.count()));
    ++m_nReconnectCount;
    m_reconnectTimer->Start(delay);
}

void DvClientCore::ReconnectTimerCb()
{
    if (ConnectToCloud() != 0)
        RetryLogin(kRegionNotConnected);
}

int DvClientCore::SendCommandByCloud(const std::string& deviceId, std::string_view jsonReq)
{
    return OnLoop([&] {
        if (!m_bLanded)
            return REFUSE("never landed to cloud platform!");
        Session* const session = m_sessions.GetCloudSession(deviceId);
        if (!session)
            return BuildCloudSessionInt(jsonReq);
        LOG_DEBUG("device: %s cloud session have already created, parse command directly!", deviceId.c_str());
        return session->ParseCommand(jsonReq);
    });
}

int DvClientCore::DeleteCloudSession(const std::string& deviceId)
{
    return OnLoop([&] { return m_sessions.DeleteCloudSession(deviceId); });
}

int DvClientCore::BuildCloudSessionInt(std::string_view jsonReq)
{
    rapidjson::Document command;
    if (!ParseJson(jsonReq, command))
        return REFUSE("parse jsonReq failed!");
    const auto deviceId = JsonString(command, "device_id");
    if (!deviceId) {
        LOG_ERROR("jsonReq have no device id!");
        return -1;
    }
    if (m_deviceInfoPending.count(*deviceId) != 0)
        return -1;

    LOG_DEBUG("device: %s not built session, start build cloud session!", deviceId->c_str());
    return GetDeviceInfoInt(*deviceId, jsonReq);
}

int DvClientCore::GetDeviceInfoInt(const std::string& deviceId, std::string_view jsonReq)
{
    auto callback = std::make_unique<GetDeviceInfoCallback>(deviceId, jsonReq, *this);
    const std::uint64_t nReqNum =
        m_gateway->RequestToGateway(kRouterRequest, kRouterDeviceInfoReq, tars::Encode(DeviceInfoReq{deviceId, 1, 1}),
                                    {/*oneShot*/ true, kDeviceInfoTimeout, callback.get()});
    if (AddReqMission(nReqNum, std::move(callback)) != 0)
        return -1;
    m_deviceInfoPending.insert(deviceId);
    return 0;
}

int DvClientCore::AddReqMission(std::uint64_t nReqNum, std::unique_ptr<DvClient::ReqMsgRespCallback> callback)
{
    if (nReqNum == 0)
        return REFUSE("nReqNum: 0");
    LOG_DEBUG("nReqNum: %" PRIu64, nReqNum);
    callback->SetReqNum(nReqNum);
    m_reqMissionTable.emplace(nReqNum, std::move(callback));
    return 0;
}

void DvClientCore::RemoveReqMission(std::uint64_t nReqNum)
{
    if (const auto mission = m_reqMissionTable.extract(nReqNum))
        mission.mapped()->SetReqNum(0);
    else
        LOG_WARNING("nReqNum: %" PRIu64, nReqNum);
}

int DvClientCore::CreateCloudSession(const std::string& deviceId, const DeviceInfoResp& info, std::string_view jsonReq)
{
    const CloudAddress address{m_gateway->GetLoginId(), info.deviceLoginId, info.gateType, info.text3, info.value4};
    auto created = std::make_unique<VantriProSession>(SessionContext(deviceId, m_cloudSessionCallback), address);
    VantriProSession& session = *created;

    if (const LocalDevRecord* const dev = m_localSearch->GetLocalDevice(deviceId)) {
        LOG_DEBUG("GetDeviceInfoCallback strDevIP: %s, nDevTcpPort: %d", dev->ip.c_str(), dev->tcpPort);
        session.Routes().SetLanAddress(dev->ip, dev->tcpPort);
    }
    session.Routes().SetRelayAddress(m_servers.relay.host, m_servers.relay.port);
    if (m_sessions.AddCloudSession(std::move(created)) != 0)
        return -1;

    if (session.ParseCommand(jsonReq) >= 0)
        return 0;
    m_sessions.DeleteCloudSession(deviceId);
    return REFUSE("device: %s start build session failed!", deviceId.c_str());
}

#include "session/VantriProSession.h"

#include "session/media/DeviceMedia.h"
#include "session/media/VantriProSubSession.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr SdkResultCode kBuildTimeout = 401;
/// Two refusals are told apart from the rest, though only the device knows what they mean.
constexpr SdkResultCode kBuildRefusedWith6 = 402;
constexpr SdkResultCode kBuildRefusedWith2 = 403;
constexpr SdkResultCode kBuildFailed = 404;

/// A build answer has results of its own, apart from those of the generic answer.
constexpr Refusal kBuildResults[] = {{0, kSuccess}, {4, kSuccess}, {6, kBuildRefusedWith6}, {2, kBuildRefusedWith2}};

SdkResultCode JudgeBuildAnswer(const DeviceAnswer& answer)
{
    if (answer.timedOut)
        return kBuildTimeout;

    const auto resp = answer.Is(DeviceMsg::BuildSessionAnswer) ? answer.Read<SessionResp>() : std::nullopt;
    for (const Refusal& known : kBuildResults) {
        if (resp && resp->result == known.deviceResult)
            return known.code;
    }
    return kBuildFailed;
}

} // namespace

class VantriProSession::BuildSessionCallback : public DeviceRequest {
public:
    using DeviceRequest::DeviceRequest;

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        const SdkResultCode code = JudgeBuildAnswer(answer);
        m_session.m_bIsBuilding = false;
        if (code == kSuccess) {
            LOG_DEBUG("Build session sucess!");
            m_session.m_bIsBuilt = true;
            m_session.Routes().OnSessionBuilt();
        }
        return EndAndThen([&transport = m_session.Transport(), deviceId = DeviceId(), code] {
            transport.SessionBuildResultCb(deviceId, code == kSuccess, code);
        });
    }
};

VantriProSession::VantriProSession(const Context& context, SessionType type, DeviceCredentials credentials)
    : Session(context),
      m_nSessionType(type),
      m_credentials(std::move(credentials)),
      m_pDeviceMedia(std::make_unique<DeviceMedia>(context.deviceId, context.channelNum, context.mediaBuffer)),
      m_pRoutes(std::make_unique<SessionRoutes>(*this))
{
}

VantriProSession::VantriProSession(const Context& context, DeviceCredentials credentials)
    : VantriProSession(context, SessionType::Local, std::move(credentials))
{
}

VantriProSession::VantriProSession(const Context& context, const CloudAddress& address)
    : VantriProSession(context, SessionType::Cloud, {})
{
    m_tTransMsg.senderId = address.ownLoginId;
    m_tTransMsg.receiverId = address.deviceLoginId;
    m_tTransMsg.text7 = address.text7;
    m_tTransMsg.value8 = address.value8;
    m_tTransMsg.value9 = address.gateType;
    Routes().StartP2p(address.deviceLoginId);
}

VantriProSession::~VantriProSession()
{
    const bool freed = GroundMsRun(Ground(), [this] {
        if (m_bIsBuilt && DeviceLoginId() > 0)
            NotifyDevStopSession();
        FreeSessionInt();
    });
    // The order of freeing matters even when the farewell has thrown.
    if (!freed)
        FreeSessionInt();
}

void VantriProSession::FreeSessionInt()
{
    // Users go before what they use: a stream withdraws from its route, its relay request and its talk queue.
    ClearSubSessions();
    m_pRoutes.reset();
    ClearReqMissions();
    m_pDeviceMedia.reset();
}

int VantriProSession::BuildSession(const DeviceCredentials& credentials)
{
    R2010 req;
    req.ownLoginId = OwnLoginId();
    req.userName = m_strUserName;
    req.deviceId = DeviceId();
    req.devUserName = credentials.userName;
    req.devPasswd = credentials.password;
    req.clientRole = m_clientRole;
    req.pwdEncrypt = credentials.pwdEncrypt;

    int transPort = 0;
    Transport().SessionGetGatewayAddrCb(req.gatewayAddr, req.gatewayPort);
    Transport().SessionGetTransPortCb(transPort);
    if (transPort != 0)
        req.gatewayPort = transPort;

    LOG_DEBUG("tReq.pwdEncrypt: %" PRIu32, req.pwdEncrypt);
    LOG_DEBUG("%s|%s|%s|%d|%s|%d", req.deviceId.c_str(), req.devUserName.c_str(), req.userName.c_str(), req.clientRole,
              req.gatewayAddr.c_str(), req.gatewayPort);
    const int result = Request(DeviceMsg::BuildSession, req, std::make_unique<BuildSessionCallback>(*this));
    m_bIsBuilding = result == 0;
    return result;
}

int VantriProSession::NotifyDevStopSession()
{
    LOG_DEBUG("Notify dev destroy session ! tReq.userLoginId: %" PRIu32, OwnLoginId());
    if (Send(DeviceMsg::DestroySession, R2014{OwnLoginId()}) != 0)
        return REFUSE("TRANS_DESTROY_SESSION_REQ send failed!");
    return 0;
}

int VantriProSession::SetDevSdkVersion(const std::string& version)
{
    auto& [a, b, c, d] = m_nDevSdkVer;
    // Nine digits cannot overflow.
    if (std::sscanf(version.c_str(), "%9d.%9d.%9d.%9d", &a, &b, &c, &d) != 4) {
        LOG_ERROR("parse device: %s sdk version: %s failed!", DeviceId().c_str(), version.c_str());
        return -1;
    }
    LOG_DEBUG("device: %s sdk version: %d.%d.%d.%d", DeviceId().c_str(), a, b, c, d);
    return 0;
}

int VantriProSession::ParseTransMsg(int /*seq*/, int command, std::string_view payload)
{
    if (payload.empty())
        return 0;

    const auto type = static_cast<DeviceMsg>(command);
    if (type == DeviceMsg::FileEnd)
        OnFileEnd(payload);
    else if (type == DeviceMsg::UpnpMapping)
        Routes().OnUpnpPush(payload);
    return 0;
}

void VantriProSession::OnFileEnd(std::string_view payload) const
{
    const auto push = TryDecode<R2046>(payload);
    if (!push)
        return;

    // The stream stays: its last frames may still be on the media link.
    LOG_DEBUG("device: %s, channel: %d file end! nDownRecordFlag: %d", DeviceId().c_str(), push->channel,
              push->nDownRecordFlag);
    Report(BuildFileEndString(DeviceId(), push->channel), EventSlotFor(push->nDownRecordFlag));
}

VantriProSubSession* VantriProSession::FindStream(MissionKey mission) const
{
    return static_cast<VantriProSubSession*>(GetSubSession(mission));
}

VantriProSubSession& VantriProSession::AddStream(MissionKey mission, VideoType type, int channel, int streamId)
{
    if (!GetSubSession(mission))
        AddSubSession(mission, std::make_unique<VantriProSubSession>(mission, type, channel, streamId, *this));
    return *FindStream(mission);
}

VantriProSession::StreamStart VantriProSession::ConnectStream(MissionKey mission)
{
    const ConnType route = Routes().GetBestConnType();
    LOG_DEBUG("device: %s, nMissNum: %d, best connection type: %d", DeviceId().c_str(), mission,
              static_cast<int>(route));
    VantriProSubSession* stream = FindStream(mission);
    if (stream && stream->BuildSubConnection(route) == 0)
        return {kSuccess, kPercentConnecting, route};

    LOG_WARNING("device: %s, nMissNum: %d build %d sub connection failed!", DeviceId().c_str(), mission,
                static_cast<int>(route));
    RemoveSubSession(mission);
    return {kSubConnectionFailed, 0, route};
}

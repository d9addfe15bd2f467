#include "core/SessionCallbacks.h"

#include "core/DvClientCore.h"
#include "signalling/DebugLog.h"

void CoreSessionCallback::SessionBuildResultCb(const std::string& deviceId, bool ok, int code)
{
    if (ok)
        LOG_DEBUG("device: %s build session succeed!", deviceId.c_str());
    else
        LOG_DEBUG("device: %s build session failed, code: %d", deviceId.c_str(), code);
    m_core.ReportSessionStatus(deviceId, code);
}

int CloudSessionCallback::SessionCloseCb(const std::string& deviceId)
{
    return m_core.m_sessions.DeleteCloudSession(deviceId);
}

int CloudSessionCallback::SessionSendRouterMsgCb(int routerType, int command, std::string_view payload)
{
    return m_core.m_gateway->SendMsgToGateway(static_cast<std::uint16_t>(routerType),
                                              static_cast<std::uint16_t>(command), payload);
}

int CloudSessionCallback::SessionSendMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload)
{
    return m_core.m_gateway->SendTransMsgToGateway(msg, seq, command, payload);
}

std::uint64_t CloudSessionCallback::SessionReqMsgCb(const TransMessage& msg, int seq, int command,
                                                    std::string_view payload, bool oneShot, RequestTimeout timeout,
                                                    DvClient::ReqMsgRespCallback* cb)
{
    return m_core.m_gateway->ReqTransMsgToGateway(msg, seq, command, payload, {oneShot, timeout, cb});
}

int CloudSessionCallback::SessionCancelReqMsgCb(const std::string& /*deviceId*/, std::uint64_t nReqNum)
{
    return m_core.m_gateway->CancelTransRequest(nReqNum);
}

void CloudSessionCallback::SessionGetGatewayAddrCb(std::string& outAddr, int& outPort)
{
    outAddr = m_core.m_servers.gateway.host;
    outPort = m_core.m_servers.gateway.port;
}

void CloudSessionCallback::SessionGetTransPortCb(int& outPort)
{
    outPort = m_core.m_servers.transPort;
}

int LocalSessionCallback::SessionCloseCb(const std::string& deviceId)
{
    return m_core.m_sessions.DeleteLocalSession(deviceId);
}

int LocalSessionCallback::SessionSendMsgCb(const TransMessage& msg, int seq, int command, std::string_view payload)
{
    LOG_DEBUG("send msg to strDeviceId: %s", msg.deviceId.c_str());
    ClientToLocalDev* const link = m_core.FindLocalDevLink(msg.deviceId);
    return link ? link->SendMsgToDevice(msg, seq, command, payload) : -1;
}

std::uint64_t LocalSessionCallback::SessionReqMsgCb(const TransMessage& msg, int seq, int command,
                                                    std::string_view payload, bool oneShot, RequestTimeout timeout,
                                                    DvClient::ReqMsgRespCallback* cb)
{
    LOG_DEBUG("strDeviceId: %s", msg.deviceId.c_str());
    ClientToLocalDev* const link = m_core.FindLocalDevLink(msg.deviceId);
    return link ? link->RequestToDevice(msg, seq, command, payload, {oneShot, timeout, cb}) : 0;
}

int LocalSessionCallback::SessionCancelReqMsgCb(const std::string& deviceId, std::uint64_t nReqNum)
{
    LOG_DEBUG("strDeviceId: %s", deviceId.c_str());
    ClientToLocalDev* const link = m_core.FindLocalDevLink(deviceId);
    return link ? link->CancelRequest(nReqNum) : -1;
}

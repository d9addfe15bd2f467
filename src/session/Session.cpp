#include "session/Session.h"

#include "session/media/SubSession.h"

#include <cinttypes>

Session::Session(const Context& context)
    : m_strUserName(context.userName),
      m_clientRole(context.clientRole),
      m_pGround(context.ground),
      m_transport(context.transport),
      m_handler(context.handler)
{
    m_tTransMsg.deviceId = context.deviceId;
    m_tTransMsg.value6 = 1;
}

Session::~Session() = default;

void Session::Report(const std::string& event, EventSlot slot) const
{
    if (slot == EventSlot::Download)
        m_handler.LocalPushDownloadMessageOpt(event);
    else
        m_handler.LocalPushMessageOpt(event);
}

int Session::NextSeq()
{
    return static_cast<int>(++m_nSeq);
}

int Session::Send(DeviceMsg type, std::string_view payload)
{
    if (m_transport.SessionSendMsgCb(m_tTransMsg, NextSeq(), static_cast<int>(type), payload) <= 0)
        return REFUSE("device: %s message %x send failed!", DeviceId().c_str(), static_cast<unsigned>(type));
    return 0;
}

int Session::Request(DeviceMsg type, std::string_view payload, std::unique_ptr<DeviceRequest> request,
                     RequestTimeout timeout)
{
    // Never one-shot: the request itself decides which answer is its last.
    m_nLastReqNum = m_transport.SessionReqMsgCb(m_tTransMsg, NextSeq(), static_cast<int>(type), payload,
                                                /*oneShot*/ false, timeout, request.get());
    return AddReqMission(m_nLastReqNum, std::move(request));
}

int Session::AddReqMission(std::uint64_t nReqNum, std::unique_ptr<DeviceRequest> request)
{
    if (nReqNum == 0)
        return REFUSE("nReqNum: %" PRIu64, nReqNum);

    LOG_DEBUG("nReqNum: %" PRIu64, nReqNum);
    request->SetReqNum(nReqNum);
    m_mapReqMission.emplace(nReqNum, std::move(request));
    return 0;
}

// Requests and streams leave their table before they are destroyed, because their destructors may use the tables.

void Session::RemoveReqMission(std::uint64_t nReqNum)
{
    if (m_mapReqMission.extract(nReqNum).empty())
        LOG_WARNING("nReqNum: %" PRIu64, nReqNum);
}

void Session::RemoveSubSession(MissionKey mission)
{
    if (m_mapSubSession.extract(mission).empty())
        LOG_WARNING("nMissNum: %d", mission);
}

void Session::ClearReqMissions()
{
    while (!m_mapReqMission.empty())
        RemoveReqMission(m_mapReqMission.begin()->first);
}

void Session::ClearSubSessions()
{
    while (!m_mapSubSession.empty())
        RemoveSubSession(m_mapSubSession.begin()->first);
}

std::uint64_t Session::GetReqNumByMission(MissionKey mission) const
{
    for (const auto& [nReqNum, request] : m_mapReqMission) {
        if (request->GetMissNum() == mission)
            return nReqNum;
    }
    return 0;
}

void Session::CancelMission(MissionKey mission)
{
    while (const std::uint64_t nReqNum = GetReqNumByMission(mission))
        RemoveReqMission(nReqNum);
}

bool Session::IsMissionBusy(MissionKey mission) const
{
    return GetSubSession(mission) != nullptr || GetReqNumByMission(mission) != 0;
}

int Session::AddSubSession(MissionKey mission, std::unique_ptr<SubSession> subSession)
{
    LOG_DEBUG("nMissNum: %d", mission);
    if (!m_mapSubSession.try_emplace(mission, std::move(subSession)).second)
        return REFUSE("sub mission: %d has been exist!", mission);
    return 0;
}

SubSession* Session::GetSubSession(MissionKey mission) const
{
    const auto found = m_mapSubSession.find(mission);
    return found == m_mapSubSession.end() ? nullptr : found->second.get();
}

#include "session/DeviceRequest.h"

#include "session/VantriProSession.h"

DeviceRequest::DeviceRequest(VantriProSession& session, MissionKey mission) : m_session(session)
{
    SetMissNum(mission);
}

DeviceRequest::~DeviceRequest()
{
    if (GetReqNum() != 0)
        m_session.Transport().SessionCancelReqMsgCb(DeviceId(), GetReqNum());
}

void DeviceRequest::ReqMsgRespProcessCb(std::uint64_t nReqNum, bool bIsTimeout, int nType, std::string_view payload)
{
    LOG_DEBUG("bIsTimeout: %d, nType: %x", bIsTimeout, static_cast<unsigned>(nType));
    const Verdict verdict = OnAnswer({bIsTimeout, static_cast<DeviceMsg>(nType), payload});
    if (!verdict.ended && !bIsTimeout)
        return;

    m_session.RemoveReqMission(nReqNum); // Deletes this.
    if (verdict.afterwards)
        verdict.afterwards();
}

DeviceRequest::Verdict DeviceRequest::EndWith(std::string event, EventSlot slot) const
{
    return EndAndThen([&session = m_session, event = std::move(event), slot] { session.Report(event, slot); });
}

const std::string& DeviceRequest::DeviceId() const
{
    return m_session.DeviceId();
}

StatusRequest::StatusRequest(VantriProSession& session, int channel, const OutcomeCodes& codes,
                             StatusEventBuilder buildEvent, EventSlot slot)
    : DeviceRequest(session), m_nChannel(channel), m_codes(codes), m_buildEvent(buildEvent), m_slot(slot)
{
}

std::string StatusRequest::Subject() const
{
    return Format("device: %s, channel: %d", DeviceId().c_str(), m_nChannel);
}

DeviceRequest::Verdict StatusRequest::OnAnswer(const DeviceAnswer& answer)
{
    SdkResultCode code = JudgeAnswer(answer, m_codes);
    if (code == kSuccess)
        code = OnAccepted();
    LOG_DEBUG("%s %s", Subject().c_str(), OutcomeWords(code, m_codes));
    return EndWith(m_buildEvent(DeviceId(), m_nChannel, code), m_slot);
}

#include "sdk/tasks/VantriProIntercomTask.h"

#include "platform/ZpLog.h"
#include "sdk/CommandTexts.h"
#include "signalling/Redact.h"

namespace netaccess_p2pquorvasdk {

namespace {

StatusCode StatusOf(int resultCode)
{
    switch (resultCode) {
    case 0:
        return kStatusIntercomAccepted;
    case 412:
        return kStatusIntercomBusy;
    case 413:
        return kStatusIntercomUnsupported;
    case 420:
        return kStatusIntercomTimeout;
    default:
        return kStatusIntercomFailed;
    }
}

} // namespace

int VantriProIntercomTask::StartIntercom(const std::function<void()>& onSent)
{
    const std::string command = Commands::StartIntercom(m_stParam);
    SDK_TRACE("---------  StartIntercom :%s --------", WithoutPassword(command).c_str());
    const int result = Deliver(kTryOnce, [&] {
        if (Send(command) != 0)
            return -1;
        m_phase = Phase::Asked;
        onSent();
        return 0;
    });
    SDK_TRACE("---------  StartIntercom ret %d --------", result);
    return result;
}

/// An intercom that has already ended is stopped too, since the session may still hold a start that timed out.
int VantriProIntercomTask::StopIntercom()
{
    Cancel();
    const std::string command = Commands::StopIntercom(m_stParam);
    SDK_TRACE("---------  StopIntercom :%s --------", WithoutPassword(command).c_str());
    const int result = m_sender.SendNow(m_strDeviceId, command);
    SDK_TRACE("---------  StopIntercom ret %d --------", result);
    return result;
}

bool VantriProIntercomTask::InputIntercomData(std::string_view audio)
{
    if (m_phase == Phase::Ended)
        return false;
    const std::size_t half = audio.size() / 2;
    if (half == 0)
        return true;
    for (const char* piece : {audio.data(), audio.data() + half})
        m_sender.Core().PutMediaFrame(m_strDeviceId.c_str(), Channel(), piece, static_cast<int>(half));
    return true;
}

bool VantriProIntercomTask::OnMediaFrame(DataParam& frame)
{
    CallHost(m_stParam.pfnIntercomAudio, &frame, m_stParam.pUser);
    return true;
}

void VantriProIntercomTask::OnPushMessage(const LocalPushMessage& message)
{
    m_phase = message.nCode == 0 ? Phase::Talking : Phase::Ended;
    ReportStatus(StatusOf(message.nCode));
}

void VantriProIntercomTask::OnSessionLost(int /*code*/)
{
    const Phase was = m_phase.exchange(Phase::Ended);
    if (was == Phase::Asked)
        ReportStatus(kStatusIntercomTimeout);
    else if (was == Phase::Talking)
        ReportStatus(kStatusIntercomFailed);
}

} // namespace netaccess_p2pquorvasdk

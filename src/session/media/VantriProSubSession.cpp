#include "session/media/VantriProSubSession.h"

#include "platform/Guarded.h"
#include "session/VantriProSession.h"
#include "session/media/DeviceMedia.h"
#include "session/media/VantriProLocalTcpConnection.h"
#include "session/media/VantriProTcpRelayConnection.h"
#include "session/media/VantriProUdtConnection.h"
#include "signalling/DebugLog.h"

using namespace std::chrono_literals;

namespace {

/// The device gets this long to act on the open-stream request before the library follows it.
constexpr auto kFaceLibDelay = 100ms;

/// With this much unsent, talk audio stays in its bounded queue. It is below the link's write high watermark.
constexpr std::size_t kMaxUnsentTalk = 0x1B800;

/// A device's own results from here on say nothing about the route.
constexpr SdkResultCode kFirstDeviceResult = 2000;

bool BlamesRoute(SdkResultCode code)
{
    return code < kFirstDeviceResult && code != kRelayClosed && code != kMediaLinkClosed && code != kMediaLinkError;
}

std::unique_ptr<SubConnection> NewSubConnection(ConnType type, const Route& route, VantriProSubSession& subSession)
{
    switch (type) {
    case ConnType::LocalTcp:
    case ConnType::UpnpTcp:
        return std::make_unique<VantriProLocalTcpConnection>(subSession);
    case ConnType::Udt:
        return std::make_unique<VantriProUdtConnection>(route.sock, subSession);
    case ConnType::Relay:
        return std::make_unique<VantriProTcpRelayConnection>(subSession);
    default:
        return nullptr;
    }
}

} // namespace

VantriProSubSession::VantriProSubSession(MissionKey mission, VideoType type, int channel, int streamId,
                                         VantriProSession& session)
    : SubSession(mission, type, channel, streamId, session),
      m_talkTimer(session.Ground(), [this] { SendTalkAudioCb(); }),
      m_eventFaceLIb(session.Ground(), [this] { UploadFaceLibCb(); })
{
}

VantriProSubSession::~VantriProSubSession()
{
    if (m_talkTimer.IsRunning())
        Owner().Media().MediaBufferLeave(kTalkAudio, Channel());
}

int VantriProSubSession::BuildSubConnection(ConnType route)
{
    m_eventFaceLIb.Stop();
    m_pSubConn.reset();
    m_connType = route;

    const Route peer = Owner().Routes().GetRoute(route);
    m_pSubConn = NewSubConnection(route, peer, *this);
    if (!m_pSubConn)
        return REFUSE("not support connection type: %x", static_cast<unsigned>(route));
    if (m_pSubConn->ConnectToPeer(peer.ip, peer.port, Owner().IsIPV6()) == 0)
        return 0;
    SetSubConnFailure();
    return REFUSE("connect to %s:%d failed!", peer.ip.c_str(), peer.port);
}

void VantriProSubSession::SetSubConnFailure()
{
    LOG_DEBUG("device: %s, connection type: %d failed", Owner().DeviceId().c_str(), static_cast<int>(m_connType));
    Owner().Routes().MarkFailed(m_connType);
}

void VantriProSubSession::OnStreamOpen()
{
    if (Type() == VideoType::FaceLibUpload) {
        UploadFaceLibEvent();
    } else if (Type() == VideoType::NvrTalk) {
        Owner().Media().MediaBufferCreate(kTalkAudio, Channel(), kTalkQueueFrames);
        SendTalkAudioEvent(kTalkInterval);
    }
}

VantriProSubSession::Delivery VantriProSubSession::DeliverFrame(const MediaFrameInfo& frame)
{
    DvClient::CallbackHandler& handler = Owner().Handler();
    const auto alive = Watch();
    // A handler that throws has not kept its frame, like one that says so.
    int result = DvClient::kMediaLost;
    RunGuarded([&] {
        // A copy, because the handler may delete the session and go on using the text.
        const std::string deviceId = Owner().DeviceId();
        result = IsDownload() ? handler.LocalPushDownloadMediaOpt(&frame, deviceId.c_str(), Channel())
                              : handler.LocalPushMediaOpt(&frame, deviceId.c_str(), Channel());
    });
    if (result == DvClient::kMediaBusy)
        return Delivery::Busy;
    if (result == DvClient::kMediaLost)
        return Delivery::Lost;
    if (alive && (Type() == VideoType::RecordPlay || IsDownload()))
        Pace(frame.msTimeStamp);
    return Delivery::Taken;
}

void VantriProSubSession::Pace(std::uint64_t frameMs)
{
    if (!m_pacing.IsDue(frameMs))
        return;
    if (Owner().Send(DeviceMsg::ContinueRecord, R203E{Channel(), StreamId(), IsDownload() ? 1 : 0}) == 0)
        m_pacing.Advance();
    else
        LOG_WARNING("channel: %d, the next frame asks again", Channel());
}

void VantriProSubSession::EndStream(SdkResultCode code)
{
    if (BlamesRoute(code))
        SetSubConnFailure();
    const std::optional<std::string> event = BuildEndEvent(code);
    const EventSlot slot = IsDownload() ? EventSlot::Download : EventSlot::Ordinary;
    VantriProSession& session = Owner();
    session.RemoveSubSession(MissNum());
    if (event)
        session.Report(*event, slot);
}

/// A recorder talk ends as a start that failed with the code would. A face upload has no event of its own: its request
/// ends with the device's final answer or its time-out, whatever became of the link.
std::optional<std::string> VantriProSubSession::BuildEndEvent(SdkResultCode code) const
{
    const std::string& deviceId = Owner().DeviceId();
    switch (Type()) {
    case VideoType::Live:
        return BuildLivePlayingPercentString(deviceId, Channel(), StreamId(), code, 0, m_connType);
    case VideoType::RecordPlay:
        return BuildRecordPlayingPercentString(deviceId, Channel(), StreamId(), code, 0, m_connType);
    case VideoType::RecordDownload:
        return BuildDownloadRecordFileString(deviceId, Channel(), StreamId(), code, 0, m_connType);
    case VideoType::NvrTalk:
        return BuildVoiceTalkStatusString(deviceId, Channel(), code, /*nvrFlag*/ true);
    case VideoType::FaceLibUpload:
        break;
    }
    return std::nullopt;
}

int VantriProSubSession::SendTalkAudioEvent(std::chrono::milliseconds interval)
{
    m_talkTimer.StartPeriodic(interval);
    return 0;
}

int VantriProSubSession::StopTalkAudioEvent()
{
    if (!m_talkTimer.IsRunning())
        return -1;
    m_talkTimer.Stop();
    return 0;
}

void VantriProSubSession::SendTalkAudioCb()
{
    // Talk can be accepted while the link is still being set up; audio must not get ahead of the open-stream request.
    if (!m_pSubConn || !m_pSubConn->IsStreaming())
        return;
    DeviceMedia& queues = Owner().Media();
    while (m_pSubConn->UnsentBytes() < kMaxUnsentTalk) {
        const auto frame = queues.GetMediaFrame(kTalkAudio, Channel());
        if (!frame)
            return;
        if (m_pSubConn->WriteMessage(kStreamTypeFrame, frame->data) != 0)
            return LOG_ERROR("talk frame %d refused, it stays queued", frame->nFrameSeq);
        queues.ReleaseMediaFrame(kTalkAudio, Channel(), frame->nFrameSeq);
    }
    LOG_DEBUG("the link is behind, talk audio waits");
}

int VantriProSubSession::UploadFaceLibEvent()
{
    m_eventFaceLIb.Start(kFaceLibDelay);
    return 0;
}

void VantriProSubSession::UploadFaceLibCb()
{
    if (!m_pSubConn)
        return LOG_ERROR("sub session is null or sub connect is null!");
    // Whether it arrived shows in the device's final answer.
    m_pSubConn->WriteMessage(kStreamTypeFaceLib, std::exchange(m_picData, {}));
}

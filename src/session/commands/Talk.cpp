// The commands by which the host talks: to a camera over the channel's live stream, or to a recorder over a stream of
// its own. The stream's timer sends the audio.
#include "session/Command.h"
#include "session/VantriProSession.h"
#include "session/media/DeviceMedia.h"
#include "session/media/VantriProSubSession.h"

namespace {

constexpr SdkResultCode kNvrTalkTaken = 412;
constexpr SdkResultCode kNvrTalkUnsupported = 413;
constexpr SdkResultCode kTalkFailed = 419;
constexpr SdkResultCode kTalkTimeout = 420;

constexpr OutcomeCodes kTalkOutcomes{kTalkTimeout, kTalkFailed};
constexpr OutcomeCodes kNvrTalkOutcomes{
    kTalkTimeout, kTalkFailed, {{kDevTalkTaken, kNvrTalkTaken}, {kDevUnsupported, kNvrTalkUnsupported}}};

/// The channel number that stands for the recorder itself.
constexpr int kNvrChannel = 255;

std::optional<RTalk> ReadTalkRequest(const Command& cmd, int channel)
{
    const auto sampleRate = cmd.Int("samplerate");
    const auto encodeType = cmd.Int("audioencodetype");
    const auto audioChannelNum = cmd.Int("audiochannelnum");
    const auto bitWidth = cmd.Int("audiobitwidth");
    if (!sampleRate || !encodeType || !audioChannelNum || !bitWidth)
        return std::nullopt;
    return RTalk{channel, *sampleRate, *encodeType, *audioChannelNum, *bitWidth};
}

std::string BuildCameraTalkStatus(std::string_view id, int channel, int code)
{
    return BuildVoiceTalkStatusString(id, channel, code, /*nvrFlag*/ false);
}

} // namespace

class VantriProSession::OpenTalkCallback : public StatusRequest {
public:
    OpenTalkCallback(VantriProSession& session, const VantriProSubSession& stream)
        : StatusRequest(session, stream.Channel(), kTalkOutcomes, BuildCameraTalkStatus), m_askedFor(stream.Watch())
    {
    }

private:
    SdkResultCode OnAccepted() override
    {
        VantriProSubSession* stream = m_session.FindLiveStream(m_nChannel);
        if (!stream || !m_askedFor)
            return kTalkFailed;
        m_session.Media().MediaBufferCreate(kTalkAudio, m_nChannel, kTalkQueueFrames);
        stream->SetTalkOpen(true);
        stream->SendTalkAudioEvent(kTalkInterval);
        return kSuccess;
    }

    std::string Subject() const override { return "open " + StatusRequest::Subject() + " talk"; }

    /// The answer says nothing about a stream that has taken this one's place.
    const Lifetime::Watcher m_askedFor;
};

/// Only a refusal removes the stream. After a time-out or an unusable answer it waits for the next start or the stop.
class VantriProSession::NvrOpenTalkCallback : public DeviceRequest {
public:
    explicit NvrOpenTalkCallback(VantriProSession& session) : DeviceRequest(session, GetNvrTalkMission()) {}

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        const auto resp = answer.Is(DeviceMsg::GenericAnswer) ? answer.Read<R2100>() : std::nullopt;
        const SdkResultCode code = resp ? OnResult(resp->resultCode) : JudgeAnswer(answer, kNvrTalkOutcomes);
        LOG_DEBUG("nvr/xvr open device: %s talk %s", DeviceId().c_str(), OutcomeWords(code, kNvrTalkOutcomes));
        return EndWith(BuildVoiceTalkStatusString(DeviceId(), kNvrChannel, code, /*nvrFlag*/ true));
    }

    SdkResultCode OnResult(int deviceResult)
    {
        VantriProSubSession* stream = m_session.FindStream(GetNvrTalkMission());
        if (!stream) {
            LOG_WARNING("device: %s open talk mission has been removed!", DeviceId().c_str());
            return kTalkFailed;
        }
        if (deviceResult != kDevSuccess) {
            m_session.RemoveSubSession(GetNvrTalkMission());
            return JudgeResult(deviceResult, kNvrTalkOutcomes);
        }

        stream->SetTalkOpen(true);
        // Of two starts in a row, the first has made the connection.
        return stream->HasSubConnection() ? kSuccess : m_session.ConnectStream(GetNvrTalkMission()).code;
    }
};

int VantriProSession::OpenTalk(const Command& cmd)
{
    const VantriProSubSession* stream = FindLiveStream(cmd);
    if (!stream)
        return -1;
    const auto req = ReadTalkRequest(cmd, stream->Channel());
    if (!req)
        return REFUSE("no audio frame info!");
    if (stream->IsTalkOpen())
        return REFUSE("channel: %d talk has been opened!", req->channel);
    return Request(DeviceMsg::OpenTalk, *req, std::make_unique<OpenTalkCallback>(*this, *stream));
}

int VantriProSession::CloseTalk(const Command& cmd)
{
    VantriProSubSession* stream = FindLiveStream(cmd);
    if (!stream)
        return -1;
    if (!stream->IsTalkOpen())
        return REFUSE("channel: %d talk has not open!", stream->Channel());
    if (Send(DeviceMsg::CloseTalk, RChannel{stream->Channel()}) != 0)
        return -1;
    EndTalk(*stream);
    return 0;
}

int VantriProSession::NvrOpenTalk(const Command& cmd)
{
    const auto req = ReadTalkRequest(cmd, kNvrChannel);
    if (!req)
        return REFUSE("no audio frame info!");
    if (AddStream(GetNvrTalkMission(), VideoType::NvrTalk, kNvrChannel).IsTalkOpen())
        return REFUSE("device: %s talk has been opened!", DeviceId().c_str());
    return Request(DeviceMsg::OpenNvrTalk, *req, std::make_unique<NvrOpenTalkCallback>(*this));
}

int VantriProSession::NvrCloseTalk(const Command& /*cmd*/)
{
    constexpr MissionKey kMission = GetNvrTalkMission();
    VantriProSubSession* stream = FindStream(kMission);
    if (!stream)
        return REFUSE("not found rt video mission: %d on nvr device: %s", kMission, DeviceId().c_str());

    CancelMission(kMission);
    if (stream->IsTalkOpen()) {
        // Even when this is not sent, the recorder sees its connection close.
        Send(DeviceMsg::CloseNvrTalk, RChannel{kNvrChannel});
        EndTalk(*stream);
    } else {
        LOG_WARNING("nvr device: %s talk has not open!", DeviceId().c_str());
    }
    RemoveSubSession(kMission);
    return 0;
}

void VantriProSession::EndTalk(VantriProSubSession& stream)
{
    Media().MediaBufferDestroy(kTalkAudio, stream.Channel());
    stream.StopTalkAudioEvent();
    stream.SetTalkOpen(false);
}

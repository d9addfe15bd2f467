// The commands that switch the device's audio on and off inside a channel's live stream.
#include "session/Command.h"
#include "session/VantriProSession.h"
#include "session/media/VantriProSubSession.h"

namespace {

constexpr SdkResultCode kLiveAudioFailed = 417;
constexpr SdkResultCode kLiveAudioTimeout = 418;

constexpr OutcomeCodes kLiveAudioOutcomes{
    kLiveAudioTimeout,
    kLiveAudioFailed,
    {{kDevNoAccount, kNoAccount}, {kDevWrongPassword, kWrongPassword}, {kDevNoPermission, kNoPermission}},
    DeviceMsg::PlayLiveAudioAccepted};

} // namespace

class VantriProSession::PlayLiveAudioCallback : public StatusRequest {
public:
    PlayLiveAudioCallback(VantriProSession& session, const VantriProSubSession& stream)
        : StatusRequest(session, stream.Channel(), kLiveAudioOutcomes, BuildLiveAudioStatusString),
          m_askedFor(stream.Watch())
    {
    }

private:
    SdkResultCode OnAccepted() override
    {
        VantriProSubSession* stream = m_session.FindLiveStream(m_nChannel);
        if (!stream || !m_askedFor)
            return kLiveAudioFailed;
        stream->SetAudioOpen(true);
        return kSuccess;
    }

    std::string Subject() const override { return "open " + StatusRequest::Subject() + " live audio"; }

    /// The answer says nothing about a stream that has taken this one's place.
    const Lifetime::Watcher m_askedFor;
};

int VantriProSession::PlayLiveAudioStream(const Command& cmd)
{
    const VantriProSubSession* stream = FindLiveStream(cmd);
    if (!stream)
        return -1;
    const int channel = stream->Channel();
    if (stream->IsAudioOpen())
        return REFUSE("channel: %d audio has been opened", channel);
    return Request(DeviceMsg::PlayLiveAudio, R2024{channel}, std::make_unique<PlayLiveAudioCallback>(*this, *stream));
}

int VantriProSession::StopLiveAudioStream(const Command& cmd)
{
    VantriProSubSession* stream = FindLiveStream(cmd);
    if (!stream)
        return -1;
    if (!stream->IsAudioOpen())
        return REFUSE("channel: %d audio has not open!", stream->Channel());
    if (Send(DeviceMsg::StopLiveAudio, RChannel{stream->Channel()}) != 0)
        return -1;
    stream->SetAudioOpen(false);
    return 0;
}

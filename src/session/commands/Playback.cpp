// Playback and download of a recording: opening, steering and stopping its stream.
#include "session/Command.h"
#include "session/VantriProSession.h"
#include "session/media/VantriProSubSession.h"

namespace {

constexpr SdkResultCode kPlaybackLimit = 421;
constexpr SdkResultCode kDownloadUnsupported = 423;
constexpr SdkResultCode kDownloadFailed = 427;
constexpr SdkResultCode kDownloadTimeout = 428;
constexpr SdkResultCode kPauseTimeout = 429;
constexpr SdkResultCode kPlaybackFailed = 430;
constexpr SdkResultCode kPlaybackTimeout = 431;
constexpr SdkResultCode kPauseFailed = 432;
constexpr SdkResultCode kPauseUnsupported = 433;
constexpr SdkResultCode kResumeTimeout = 434;
constexpr SdkResultCode kResumeFailed = 435;
constexpr SdkResultCode kResumeUnsupported = 436;
constexpr SdkResultCode kSpeedTimeout = 437;
constexpr SdkResultCode kSpeedFailed = 438;
constexpr SdkResultCode kSpeedUnsupported = 439;

/// All that a playback and a download differ in.
struct RecordStreamKind {
    VideoType videoType;
    MissionKey (*missionOf)(int channel);
    DeviceMsg open;
    DeviceMsg stop;
    OutcomeCodes outcomes;
    StreamEventBuilder buildEvent;
    EventSlot slot;
};

constexpr RecordStreamKind kPlayback{
    VideoType::RecordPlay,
    &Session::GetRecordPlayMission,
    DeviceMsg::PlayRecord,
    DeviceMsg::StopRecord,
    {kPlaybackTimeout,
     kPlaybackFailed,
     {{kDevNoPermission, kNoPermission},
      {kDevNoAccount, kNoAccount},
      {kDevWrongPassword, kWrongPassword},
      {kDevPlaybackLimit, kPlaybackLimit}},
     DeviceMsg::PlayRecordAccepted},
    &BuildRecordPlayingPercentString,
    EventSlot::Ordinary,
};

constexpr RecordStreamKind kDownload{
    VideoType::RecordDownload,
    &Session::GetRecordDownMission,
    DeviceMsg::DownloadRecord,
    DeviceMsg::StopDownload,
    {kDownloadTimeout,
     kDownloadFailed,
     {{kDevNoPermission, kNoPermission},
      {kDevUnsupported, kDownloadUnsupported},
      {kDevNoAccount, kNoAccount},
      {kDevWrongPassword, kWrongPassword},
      {kDevPlaybackLimit, kPlaybackLimit}},
     DeviceMsg::DownloadRecordAccepted},
    &BuildDownloadRecordFileString,
    EventSlot::Download,
};

/// For a request that steers a running stream.
constexpr OutcomeCodes SteeringOutcomes(SdkResultCode timeout, SdkResultCode failed, SdkResultCode unsupported)
{
    return {timeout, failed, {{kDevUnsupported, unsupported}}, DeviceMsg::GenericAnswer, EmptyAnswer::Succeeds};
}

constexpr OutcomeCodes kPauseOutcomes = SteeringOutcomes(kPauseTimeout, kPauseFailed, kPauseUnsupported);
constexpr OutcomeCodes kResumeOutcomes = SteeringOutcomes(kResumeTimeout, kResumeFailed, kResumeUnsupported);
constexpr OutcomeCodes kSpeedOutcomes = SteeringOutcomes(kSpeedTimeout, kSpeedFailed, kSpeedUnsupported);

/// The answer to the request that opens a playback or a download.
class RecordPlayCallback final : public DeviceRequest {
public:
    RecordPlayCallback(VantriProSession& session, const RecordStreamKind& kind, const RRecord& range)
        : DeviceRequest(session, kind.missionOf(range.channel)), m_kind(kind), m_range(range)
    {
    }

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        VantriProSession::StreamStart start{JudgeAnswer(answer, m_kind.outcomes)};
        if (start.code == kSuccess)
            start = answer.Read<R203D>() ? OpenStream() : VantriProSession::StreamStart{m_kind.outcomes.failed};
        return EndWith(
            m_kind.buildEvent(DeviceId(), m_range.channel, m_range.streamId, start.code, start.percent, start.connType),
            m_kind.slot);
    }

    VantriProSession::StreamStart OpenStream()
    {
        const MissionKey mission = GetMissNum();
        m_session.AddStream(mission, m_kind.videoType, m_range.channel)
            .SetPacing({m_range.startTime, m_range.duration});
        return m_session.ConnectStream(mission);
    }

    const RecordStreamKind& m_kind;
    const RRecord m_range;
};

/// The range that a play, skip or download command names; nothing, and a warning, when it is malformed.
std::optional<RRecord> ReadRange(const Command& cmd)
{
    const auto channel = cmd.Channel();
    if (!channel) {
        LOG_WARNING("no channel id!");
        return std::nullopt;
    }
    const auto timeZone = cmd.Int("time_zone");
    const auto startTime = cmd.Uint64("start_time");
    const auto endTime = cmd.Uint64("end_time");
    const auto duration = cmd.Uint("duration");
    const auto fileType = cmd.UintOrZero("file_type");
    const auto streamId = cmd.Int("stream_id");
    if (!timeZone || !startTime || !endTime || !duration || !fileType || !streamId) {
        LOG_WARNING("no record play info!");
        return std::nullopt;
    }
    return RRecord{*channel, *timeZone, *startTime, *endTime, *duration, *fileType, *streamId};
}

int OpenRecord(VantriProSession& session, const RecordStreamKind& kind, const Command& cmd)
{
    const auto range = ReadRange(cmd);
    if (!range)
        return -1;
    if (session.IsMissionBusy(kind.missionOf(range->channel)))
        return REFUSE("record video mission: %d has been exist!", range->channel);
    return session.Request(kind.open, *range, std::make_unique<RecordPlayCallback>(session, kind, *range));
}

int StopRecord(VantriProSession& session, const RecordStreamKind& kind, const Command& cmd)
{
    const auto channel = cmd.Channel();
    const auto streamId = cmd.Int("stream_id");
    if (!channel || !streamId)
        return REFUSE("no channel id!");

    const MissionKey mission = kind.missionOf(*channel);
    session.CancelMission(mission);
    if (session.GetSubSession(mission))
        session.RemoveSubSession(mission);
    else
        LOG_WARNING("record video mission: %d has been removed!", *channel);
    // Told in any case: the device may still hold a stream whose link broke or whose answer was lost.
    return session.Send(kind.stop, RStream{*channel, *streamId});
}

int PauseOrResume(VantriProSession& session, const Command& cmd, DeviceMsg type, const OutcomeCodes& outcomes,
                  StatusEventBuilder buildEvent)
{
    const auto channel = cmd.Channel();
    const auto streamId = cmd.Int("stream_id");
    const auto downloadFlag = cmd.IntOrZero("down_record_file_flag");
    if (!channel || !streamId || !downloadFlag)
        return REFUSE("no channel id or stream id!");

    const RecordStreamKind& kind = *downloadFlag == 1 ? kDownload : kPlayback;
    if (!session.GetSubSession(kind.missionOf(*channel)))
        return REFUSE("not found rt video mission on channel: %d", *channel);
    return session.Request(type, RPause{*channel, *streamId, *downloadFlag},
                           std::make_unique<StatusRequest>(session, *channel, outcomes, buildEvent, kind.slot));
}

} // namespace

int VantriProSession::PlayRecordStream(const Command& cmd)
{
    return OpenRecord(*this, kPlayback, cmd);
}

int VantriProSession::DownloadRecordFile(const Command& cmd)
{
    return OpenRecord(*this, kDownload, cmd);
}

int VantriProSession::StopRecordStream(const Command& cmd)
{
    return StopRecord(*this, kPlayback, cmd);
}

int VantriProSession::StopDownloadRecord(const Command& cmd)
{
    return StopRecord(*this, kDownload, cmd);
}

int VantriProSession::PauseRecordStream(const Command& cmd)
{
    return PauseOrResume(*this, cmd, DeviceMsg::PauseRecord, kPauseOutcomes, &BuildPauseRecordString);
}

int VantriProSession::RegainRecordStream(const Command& cmd)
{
    return PauseOrResume(*this, cmd, DeviceMsg::ResumeRecord, kResumeOutcomes, &BuildResumeRecordString);
}

int VantriProSession::SkipRecordStream(const Command& cmd)
{
    const auto range = ReadRange(cmd);
    if (!range)
        return -1;
    VantriProSubSession* stream = FindStream(GetRecordPlayMission(range->channel));
    if (!stream)
        return REFUSE("record video mission: %d has been removed!", range->channel);
    if (Send(DeviceMsg::PlayRecord, *range) != 0)
        return -1;
    stream->SetPacing({range->startTime, range->duration});
    return 0;
}

int VantriProSession::VariableRecordFrameRate(const Command& cmd)
{
    const auto channel = cmd.Channel();
    const auto times = cmd.Int("frame_rate_times");
    if (!channel || !times)
        return REFUSE("no channel id or frame_rate_times!");
    if (!GetSubSession(GetRecordPlayMission(*channel)))
        return REFUSE("not found rt video mission on channel: %d", *channel);
    return Request(DeviceMsg::ChangeRecordSpeed, RPair{*channel, *times},
                   std::make_unique<StatusRequest>(*this, *channel, kSpeedOutcomes, &BuildVariableRecordString));
}

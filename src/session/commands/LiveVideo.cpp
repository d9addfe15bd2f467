// The commands that ask for a channel's streams, and open and close live video.
#include "runtime/Bytes.h"
#include "session/Command.h"
#include "session/VantriProSession.h"
#include "session/media/VantriProSubSession.h"

#include <algorithm>

namespace {

constexpr SdkResultCode kStreamInfoTimeout = 410;
constexpr SdkResultCode kStreamInfoFailed = 411;
constexpr SdkResultCode kLiveFailed = 415;
constexpr SdkResultCode kLiveTimeout = 416;

/// The refusals in the entries of a play answer.
constexpr int kEntryNoAccount = -2000;
constexpr int kEntryWrongPassword = -2001;
constexpr int kEntryNoPermission = -2002;

constexpr OutcomeCodes kStreamInfoOutcomes{kStreamInfoTimeout, kStreamInfoFailed, {}, DeviceMsg::StreamInfoAnswer};

constexpr OutcomeCodes kLiveOutcomes{
    kLiveTimeout,
    kLiveFailed,
    {{kEntryNoAccount, kNoAccount}, {kEntryWrongPassword, kWrongPassword}, {kEntryNoPermission, kNoPermission}}};

constexpr std::size_t kMaxPlayEntries = 102;
constexpr std::size_t kMaxStopEntries = 170;

/// Which qualities a channel offers, each 0 or 1.
struct Qualities {
    explicit Qualities(std::uint32_t streamMask = 0)
        : hd(streamMask & 1), bd(streamMask >> 1 & 1), fluent(streamMask >> 2 & 1)
    {
    }

    std::uint8_t hd;
    std::uint8_t bd;
    std::uint8_t fluent;
};

/// The device's verdict on one channel.
struct AnswerEntry {
    int channel = 0;
    /// The stream that it has opened or, when negative, why it refuses.
    int result = 0;
    Qualities qualities{};
    bool highPpd = false;
};

/// As many of the announced entries as are there.
std::vector<AnswerEntry> ReadEntries(const R2021& resp)
{
    std::vector<AnswerEntry> entries;
    ByteReader reader(resp.entries);
    while (entries.size() < resp.channelNum) {
        AnswerEntry entry;
        entry.channel = reader.Little<std::int16_t>();
        entry.result = reader.Little<std::int16_t>();
        entry.qualities = Qualities(reader.Little<std::uint8_t>());
        reader.Skip(3);
        entry.highPpd = reader.Little<std::uint8_t>() == 1;
        reader.Skip(1);
        if (!reader.Ok())
            break;
        entries.push_back(entry);
    }
    return entries;
}

/// One channel of a play command.
struct LiveChannel {
    int channel;
    int streamType;
    /// The stream that the command has filed; none when the channel was playing already. An answer speaks only of that
    /// stream, never of one that was started on the channel after a stop.
    std::optional<Lifetime::Watcher> stream;
};

/// Nothing when there are fewer stream types than channels, or one does not fit its 16 bits.
std::optional<std::vector<LiveChannel>> PairUp(const std::vector<int>& channels, const std::vector<int>& streamTypes)
{
    std::vector<LiveChannel> paired;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (i >= streamTypes.size() || streamTypes[i] < 0 || streamTypes[i] > 0xFFFF)
            return std::nullopt;
        paired.push_back({channels[i], streamTypes[i], std::nullopt});
    }
    return paired;
}

/// Tells the outcome of a play request, channel by channel. Between two events the host may stop any channel or delete
/// the session, so each step looks afresh at what is left.
class LiveOutcome {
public:
    LiveOutcome(VantriProSession& session, std::vector<LiveChannel> channels)
        : m_session(session), m_sessionAlive(session.Watch()), m_channels(std::move(channels))
    {
    }

    /// A channel that was playing already was left out of the request, and its stream goes on. A stream that was
    /// stopped meanwhile is not reported: the channel may carry a newer one, which the time-out does not concern.
    void TimedOut() const
    {
        for (const LiveChannel& asked : m_channels) {
            if (m_sessionAlive && WaitingStream(asked.channel))
                Report({asked.channel, asked.streamType}, {kLiveTimeout});
        }
    }

    void Answered(const R2021& resp) const
    {
        const std::vector<AnswerEntry> entries = ReadEntries(resp);
        for (const AnswerEntry& entry : entries)
            Apply(entry);

        // An answer that was cut short has failed for the channels that it does not reach.
        if (entries.size() == resp.channelNum)
            return;
        for (const LiveChannel& asked : m_channels) {
            if (WaitingStream(asked.channel))
                Refuse({asked.channel, asked.streamType}, kLiveFailed);
        }
    }

private:
    /// The request's stream on this channel, if it is still there and has no connection yet.
    VantriProSubSession* WaitingStream(int channel) const
    {
        const auto isFiled = [&](const LiveChannel& c) { return c.channel == channel && c.stream && *c.stream; };
        if (std::none_of(m_channels.begin(), m_channels.end(), isFiled))
            return nullptr;
        VantriProSubSession* stream = m_session.FindStream(Session::GetLiveMission(channel));
        return stream->HasSubConnection() ? nullptr : stream;
    }

    void Apply(const AnswerEntry& entry) const
    {
        VantriProSubSession* stream = WaitingStream(entry.channel);
        if (!stream) {
            LOG_DEBUG("channel: %d, stream id: %d rt video mission has been removed!", entry.channel, entry.result);
        } else if (entry.result < 0) {
            Refuse(entry, JudgeResult(entry.result, kLiveOutcomes));
        } else {
            stream->SetStreamId(entry.result);
            Report(entry, m_session.ConnectStream(Session::GetLiveMission(entry.channel)));
        }
    }

    void Refuse(const AnswerEntry& entry, SdkResultCode code) const
    {
        m_session.RemoveSubSession(Session::GetLiveMission(entry.channel));
        Report(entry, {code});
    }

    void Report(const AnswerEntry& entry, const VantriProSession::StreamStart& start) const
    {
        const int devCode = std::min(entry.result, 0);
        LOG_DEBUG("open device: %s channel: %d live video %s nDevCode: %d", m_session.DeviceId().c_str(), entry.channel,
                  OutcomeWords(start.code, kLiveOutcomes), devCode);
        m_session.Report(BuildLivePlayResultString(m_session.DeviceId(), entry.channel, entry.result, start.code,
                                                   devCode, start.percent, start.connType, entry.qualities.hd,
                                                   entry.qualities.bd, entry.qualities.fluent, entry.highPpd));
    }

    VantriProSession& m_session;
    const Lifetime::Watcher m_sessionAlive;
    const std::vector<LiveChannel> m_channels;
};

} // namespace

class VantriProSession::GetStreamInfoCallback : public DeviceRequest {
public:
    GetStreamInfoCallback(VantriProSession& session, int channel)
        : DeviceRequest(session, GetLiveMission(channel)), m_nChannel(channel)
    {
    }

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        SdkResultCode code = JudgeAnswer(answer, kStreamInfoOutcomes);
        Qualities offered;
        if (code == kSuccess && !answer.payload.empty()) {
            if (const auto resp = answer.Read<R201F>())
                offered = Qualities(resp->streamMask);
            else
                code = kStreamInfoFailed;
        }
        LOG_DEBUG("GetStreamInfoCallback get device: %s, channel: %d stream info %s", DeviceId().c_str(), m_nChannel,
                  OutcomeWords(code, kStreamInfoOutcomes));
        return EndWith(BuildStreamInfoString(DeviceId(), m_nChannel, code, offered.hd, offered.bd, offered.fluent));
    }

    const int m_nChannel;
};

/// Without a usable answer the streams stay filed, unconnected, until the host stops them.
class VantriProSession::PlayLiveVideoCallback : public DeviceRequest {
public:
    PlayLiveVideoCallback(VantriProSession& session, std::vector<LiveChannel> channels)
        : DeviceRequest(session), m_outcome(session, std::move(channels))
    {
    }

private:
    Verdict OnAnswer(const DeviceAnswer& answer) override
    {
        if (answer.timedOut)
            return EndAndThen([outcome = m_outcome] { outcome.TimedOut(); });

        const auto resp = answer.Is(DeviceMsg::PlayLiveVideoAnswer) ? answer.Read<R2021>() : std::nullopt;
        if (!resp) {
            LOG_WARNING("nType: %x, nSize: %zu", static_cast<unsigned>(answer.type), answer.payload.size());
            return End();
        }
        return EndAndThen([outcome = m_outcome, resp = *resp] { outcome.Answered(resp); });
    }

    const LiveOutcome m_outcome;
};

VantriProSubSession* VantriProSession::FindLiveStream(int channel) const
{
    VantriProSubSession* stream = FindStream(GetLiveMission(channel));
    if (!stream)
        LOG_WARNING("not found rt video mission on channel: %d", channel);
    return stream;
}

VantriProSubSession* VantriProSession::FindLiveStream(const Command& cmd) const
{
    const auto channel = cmd.Channel();
    if (!channel)
        LOG_WARNING("no channel id!");
    return channel ? FindLiveStream(*channel) : nullptr;
}

int VantriProSession::GetStreamInfo(const Command& cmd)
{
    const auto channel = cmd.Channel();
    if (!channel)
        return REFUSE("no channel id!");
    if (IsMissionBusy(GetLiveMission(*channel)))
        return REFUSE("get device: %s channel: %d stream info two frequently!", DeviceId().c_str(), *channel);
    return Request(DeviceMsg::StreamInfo, RChannel{*channel}, std::make_unique<GetStreamInfoCallback>(*this, *channel));
}

int VantriProSession::PlayLiveVideoStream(const Command& cmd)
{
    const auto channels = cmd.Channels();
    if (!channels || channels->size() > kMaxPlayEntries)
        return REFUSE("no channel array!");
    const auto streamTypes = cmd.Ints("stream_type");
    auto asked = streamTypes ? PairUp(*channels, *streamTypes) : std::nullopt;
    if (!asked)
        return REFUSE("no stream type array!");
    const auto smartPlay = cmd.IntOrZero("smart_play");
    if (!smartPlay)
        return REFUSE("smart_play is no number!");

    std::vector<MissionKey> filed;
    ByteWriter entries;
    for (LiveChannel& live : *asked) {
        const MissionKey mission = GetLiveMission(live.channel);
        if (GetSubSession(mission)) {
            LOG_WARNING("rt video mission: %d:%d has been exist!", live.channel, live.streamType);
            continue;
        }
        live.stream = AddStream(mission, VideoType::Live, live.channel, live.streamType).Watch();
        filed.push_back(mission);
        entries.Little<std::uint16_t>(live.channel).Little<std::uint16_t>(live.streamType).Zeros(6);
    }
    if (filed.empty())
        return REFUSE("device: %s will not request live video!", DeviceId().c_str());

    const R2020 req{static_cast<int>(filed.size()), entries.Take(), *smartPlay};
    LOG_DEBUG("device: %s, tReq.channelNum: %d", DeviceId().c_str(), req.channelNum);
    if (Request(DeviceMsg::PlayLiveVideo, req, std::make_unique<PlayLiveVideoCallback>(*this, std::move(*asked))) == 0)
        return 0;

    for (const MissionKey mission : filed)
        RemoveSubSession(mission);
    return -1;
}

int VantriProSession::StopLiveVideoStream(const Command& cmd)
{
    const auto channels = cmd.Channels();
    if (!channels || channels->size() > kMaxStopEntries)
        return REFUSE("no channel array!");
    if (channels->empty())
        return REFUSE("device: %s will not stop live video!", DeviceId().c_str());

    // The device is told of every channel: it may still be sending one whose stream has ended here.
    ByteWriter entries;
    for (const int channel : *channels) {
        if (FindLiveStream(channel))
            RemoveSubSession(GetLiveMission(channel));
        entries.Little<std::uint16_t>(channel).Zeros(4);
    }
    return Send(DeviceMsg::StopLiveVideo, R2028{static_cast<int>(channels->size()), entries.Take()});
}

/*
 * Answers a device's requests as a working device would. Serve lets a client build or destroy its
 * session first, and every other request needs a session. Requests for media create or change
 * grants in the media server, found again by client, kind and channel, and the media server does
 * the sending when it is pumped. Parameters and menus go to the settings. Malformed requests
 * throw, while well-formed ones that cannot be met get a refusal.
 */
#include "peers/DeviceServices.h"

#include "runtime/Bytes.h"

#include <algorithm>

namespace peers {
namespace {

constexpr std::int32_t kFailed = 1;
constexpr std::int32_t kWrongCredentials = 2;
constexpr std::int32_t kSessionReset = 5;
constexpr int kAllStreams = 7;
constexpr std::int64_t kAnyFileType = 4;

// Holds only for messages whose first field is a channel. In live requests that field counts the
// entries, and in session requests it is the login id.
int ChannelOf(const DeviceMessage& message)
{
    return static_cast<int>(message.record.IntAt(1));
}

/// The kind of stream that a pacing, pause or resume request is about.
StreamKind FlaggedKind(const DeviceMessage& message)
{
    return message.record.IntAt(3) == 1 ? StreamKind::Download : StreamKind::Playback;
}

/// Cuts a byte list into its entries, of which only the first bytes may be other than zero.
std::vector<ByteReader> Entries(const Record& record, int tag, std::size_t size, std::size_t used)
{
    const std::string_view list = record.TextAt(tag);
    // With entries of 10 bytes, a count of 2 calls for 20 bytes. An empty list is refused too, so
    // a count of 0 never passes.
    Require(!list.empty() && list.size() == record.IntAt(1) * size, "the entries differ from their count");
    std::vector<ByteReader> entries;
    for (std::size_t at = 0; at < list.size(); at += size) {
        Require(list.substr(at + used, size - used) == std::string(size - used, '\0'), "an entry's padding is not 0");
        entries.emplace_back(list.substr(at, used));
    }
    return entries;
}

} // namespace

DeviceServices::DeviceServices(Device& device, MediaServer& media)
    : m_device(device), m_media(media), m_settings(device.Options())
{
}

void DeviceServices::Serve(const DeviceMessage& message)
{
    const std::uint32_t number = message.number;
    const int channel = ChannelOf(message);
    if (number == kBuildSession)
        return Build(message);
    // The session ends without an answer.
    if (number == kDestroySession) {
        Require(message.record.IntAt(1) == message.sender, "the login id differs from the sender");
        return EndSession(ClientOf(message));
    }
    // Tells a client that still believes in its session, say after ForgetSessions, to build a new
    // one. Build and destroy are handled above because they must work without a session.
    if (!m_sessions.count(ClientOf(message)))
        return m_device.Answer(message, kBuildSession + 1, BuildAnswer(kSessionReset));
    if (CarriesJson(number))
        return m_device.Answer(message, number + 1, JsonPayload(m_settings.Answer(number, message.payload)));

    switch (number) {
    case kJoinRelay:
        return m_media.JoinRelay(message);
    case kStreamInfo:
        if (!HasChannel(channel))
            return Conclude(message, false);
        return m_device.Answer(message, number + 1, StreamInfoAnswer(channel, kAllStreams));
    case kPlayLive:
        return PlayLive(message);
    case kStopLive:
        return StopLive(message);
    case kPlayAudio:
    case kStopAudio:
        return SwitchAudio(message, number == kPlayAudio);
    case kOpenTalk:
        return OpenTalk(message);
    case kOpenRecorderTalk:
        return OpenRecorderTalk(message);
    case kCloseRecorderTalk:
        return Stop(message, StreamKind::RecorderTalk, channel);
    case kSearchRecords:
        return SearchRecords(message);
    case kPlayRecord:
        return PlayRecord(message, StreamKind::Playback);
    case kDownloadRecord:
        return PlayRecord(message, StreamKind::Download);
    case kContinueRecord:
        return ContinueRecord(message);
    case kPauseRecord:
    case kResumeRecord:
        return PauseRecord(message, number == kPauseRecord);
    case kStopRecord:
        return Stop(message, StreamKind::Playback, channel);
    case kStopDownload:
        return Stop(message, StreamKind::Download, channel);
    case kUploadFaces:
        m_media.NewGrant(message, StreamKind::Faces, 0);
        return m_device.Answer(message, number + 1);
    case kPtz:
    case kUpdate:
    case kChangeSpeed:
    case kFaceMode:
        // These requests change nothing here. Only the channel decides the result.
        return Conclude(message, HasChannel(channel));
    default:
        return;
    }
}

void DeviceServices::EndSession(const ClientKey& client)
{
    // Grants must go with the session, or media would outlive the client's right to it.
    m_sessions.erase(client);
    m_media.Revoke(client);
}

void DeviceServices::Build(const DeviceMessage& request)
{
    const Record& record = request.record;
    const DeviceOptions& options = m_device.Options();
    // A wrong id is an error of the client's code and throws, whereas wrong credentials are an
    // ordinary case and are answered with a code.
    Require(record.IntAt(1) == request.sender && record.TextAt(3) == options.id && record.IntAt(8) == 2,
            "the login id, the device or the constant is wrong");
    // Both fields must be set to count as a gateway. A request over the cloud has to name one, and
    // a local one must not.
    const bool namesGateway = !record.TextAt(6).empty() && record.IntAt(7) != 0;
    Require(namesGateway == (request.road == Road::Cloud), "the gateway address does not fit the road");

    const bool accepted = record.TextAt(4) == options.userName && record.TextAt(5) == options.password;
    // Runs even when the credentials are wrong, so a failed build also costs the client its old
    // session and grants. It must come before the new session is stored, which it would otherwise
    // erase.
    EndSession(ClientOf(request));
    if (accepted)
        m_sessions[ClientOf(request)] = request;
    m_device.Answer(request, kBuildSession + 1, BuildAnswer(accepted ? 0 : kWrongCredentials));
}

void DeviceServices::PlayLive(const DeviceMessage& request)
{
    std::vector<LiveAnswerEntry> answers;
    // Of the 10 bytes only the first 4 are used, two for the channel and two for the stream.
    for (ByteReader& entry : Entries(request.record, 5, 10, 4)) {
        const int channel = entry.Little<std::uint16_t>();
        const int stream = entry.Little<std::uint16_t>();
        // A channel that does not exist gets -1 in its own entry and no grant. The other entries
        // of the request still open, and one answer covers them all in the order asked.
        if (HasChannel(channel))
            m_media.NewGrant(request, StreamKind::Live, channel).streamId = stream;
        answers.push_back({channel, HasChannel(channel) ? stream : -1, kAllStreams, false});
    }
    m_device.Answer(request, kPlayLive + 1, LiveAnswer(answers));
}

void DeviceServices::StopLive(const DeviceMessage& request)
{
    // Channels without a live grant are passed over, and no answer is sent.
    for (ByteReader& entry : Entries(request.record, 2, 6, 2))
        Stop(request, StreamKind::Live, entry.Little<std::uint16_t>());
}

void DeviceServices::SwitchAudio(const DeviceMessage& request, bool on)
{
    // Sound is a flag on the channel's live grant and has no grant of its own, so it cannot be
    // switched on before the live stream.
    Grant* grant = m_media.FindGrant(request, StreamKind::Live, ChannelOf(request));
    if (grant)
        grant->audioOn = on;
    // Only switching on is answered, with the plain answer on success and the generic one on
    // failure.
    if (on)
        grant ? m_device.Answer(request, kPlayAudio + 1) : Conclude(request, false);
}

void DeviceServices::OpenTalk(const DeviceMessage& request)
{
    Grant* grant = m_media.FindGrant(request, StreamKind::Live, ChannelOf(request));
    if (grant)
        grant->talkOpened = true;
    Conclude(request, grant != nullptr);
}

void DeviceServices::OpenRecorderTalk(const DeviceMessage& request)
{
    Require(ChannelOf(request) == kRecorderChannel, "the channel is not 255");
    // A talk with the recorder needs no live stream and so has its own grant. Asking twice finds
    // the first grant and succeeds again.
    if (!m_media.FindGrant(request, StreamKind::RecorderTalk, kRecorderChannel))
        m_media.NewGrant(request, StreamKind::RecorderTalk, kRecorderChannel).talkOpened = true;
    Conclude(request, true);
}

void DeviceServices::SearchRecords(const DeviceMessage& request)
{
    if (!HasChannel(ChannelOf(request)))
        return Conclude(request, false);

    const Record& query = request.record;
    const DeviceOptions& options = m_device.Options();
    std::vector<Recording> found;
    // Takes recordings that overlap the asked span, ends excluded: one from 1000 to 2000 does not
    // match a search that starts at 2000.
    for (const Recording& recording : options.recordings)
        if (recording.endMs > query.IntAt(3) && recording.startMs < query.IntAt(4) &&
            (query.IntAt(5) == kAnyFileType || query.IntAt(5) == recording.fileType))
            found.push_back(recording);

    auto next = found.begin();
    // The body runs at least once, so a search without matches still gets one empty page. Five
    // matches at two per page go out as 2, 2 and 1, each page with a total of 5. The loop ends
    // only if recordsPerPage is above 0.
    do {
        const auto first = next;
        next += std::min<std::ptrdiff_t>(options.recordsPerPage, found.end() - first);
        m_device.Answer(request, kSearchRecords + 1, SearchPage(found.size(), {first, next}));
    } while (next != found.end());
}

void DeviceServices::PlayRecord(const DeviceMessage& request, StreamKind kind)
{
    const int channel = ChannelOf(request);
    const std::int64_t fromMs = request.record.IntAt(3);
    const std::int64_t toMs = request.record.IntAt(4);
    const auto& recordings = m_device.Options().recordings;
    // The first overlapping recording in the order of the options is played, and only that one.
    const auto recording = std::find_if(recordings.begin(), recordings.end(), [&](const Recording& candidate) {
        return candidate.endMs > fromMs && candidate.startMs < toMs;
    });
    if (!HasChannel(channel) || recording == recordings.end())
        return Conclude(request, false);

    // A seek is the same message for a stream that runs already. Its sender ignores the answer.
    Grant* running = m_media.FindGrant(request, kind, channel);
    Grant& grant = running ? *running : m_media.NewGrant(request, kind, channel);
    grant.recording = *recording;
    // A start before the recording moves up to its beginning. The end stays as asked.
    grant.fromMs = std::max(fromMs, recording->startMs);
    grant.toMs = toMs;
    grant.windowMs = request.record.IntAt(5) * 1000;
    // The client paces the stream: a start at 10000 with a window of 5 seconds allows media up to
    // 15000, until ContinueRecord adds the next window. With sendsAtOnce the whole span is open
    // from the start.
    grant.allowedMs = m_device.Options().sendsAtOnce ? toMs : grant.fromMs + grant.windowMs;
    ++grant.positionings;
    // Answers before pumping, so that the answer is handed over ahead of the media it announces.
    m_device.Answer(request, request.number + 1, Record().Int(1, channel).Nested());
    m_media.Pump();
}

void DeviceServices::ContinueRecord(const DeviceMessage& request)
{
    // Moves the limit on by one window, from 15000 to 20000 with a window of 5 seconds. An unknown
    // stream is ignored, and there is no answer in either case.
    if (Grant* grant = m_media.FindGrant(request, FlaggedKind(request), ChannelOf(request)))
        grant->allowedMs += grant->windowMs;
    m_media.Pump();
}

void DeviceServices::PauseRecord(const DeviceMessage& request, bool pause)
{
    Grant* grant = m_media.FindGrant(request, FlaggedKind(request), ChannelOf(request));
    if (grant)
        grant->paused = pause;
    Conclude(request, grant != nullptr);
    // After a resume this gets the stream moving again without waiting for another request.
    m_media.Pump();
}

void DeviceServices::Stop(const DeviceMessage& request, StreamKind kind, int channel)
{
    // Only marks the grant and leaves the rest to the media server. It sends no answer, and a
    // stream that is not there is no error.
    if (Grant* grant = m_media.FindGrant(request, kind, channel))
        grant->stopped = true;
}

bool DeviceServices::HasChannel(int channel) const
{
    // Channels count from 0, so a device with 4 of them has 0 to 3. This also keeps out
    // kRecorderChannel unless there are more than 255.
    return channel >= 0 && channel < m_device.Options().channels;
}

void DeviceServices::Conclude(const DeviceMessage& request, bool succeeded)
{
    // Uses the shared number kGenericAnswer, not the request's number plus one.
    m_device.Answer(request, kGenericAnswer, GenericAnswer(succeeded ? 0 : kFailed));
}

} // namespace peers

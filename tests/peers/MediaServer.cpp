/*
 * Serves granted streams to clients over local, relayed and adopted links. A grant made by
 * NewGrant is shared between the server's map and the stream that opens it, so stopping or
 * steering the grant reaches the stream at its next check. Real-time frames are paced by a timer,
 * while recordings and floods are pumped until the link's backlog is full and resume when it
 * reports room. Bytes from the client pass through Read, which sorts them into open records, relay
 * messages and media. The grant must exist, with its stream id filled in, before the open record
 * arrives, or the link stays silent.
 */
#include "peers/MediaServer.h"

#include "platform/Clock.h"
#include "runtime/Bytes.h"

#include <algorithm>

namespace peers {
namespace {

/// Recordings and floods fill a link's backlog up to here.
constexpr std::size_t kFullBacklog = 192 << 10;
/// A live stream skips frames while its client is this far behind, as a camera must.
constexpr std::size_t kHopelessBacklog = 16 << 20;

} // namespace

/// One media link. It opens no stream until the client's open-stream record has come.
class MediaServer::Stream {
public:
    Stream(MediaServer& server, LinkPtr link, MediaRoute route)
        : m_server(server), m_pLink(std::move(link)), m_liveTimer(server.m_site.Ground(), [this] { Tick(); })
    {
        m_opened.route = route;
        // A delay that was set before this link existed must hold for it too.
        m_pLink->Delay(server.m_delay);
        m_pLink->OnBytes([this](std::string_view bytes) { return Read(bytes); });
        m_pLink->OnRoom([this] { Pump(); });
        m_pLink->OnEnd([this] { End(); });
    }

    const LinkPtr& GetLink() const { return m_pLink; }
    const OpenedStream* Opened() const { return m_pGrant ? &m_opened : nullptr; }
    bool IsOn(int channel) const { return m_pGrant && m_opened.channel == channel; }

    void Join(const DeviceMessage& request)
    {
        // The request is kept because its answer comes later: 0 when the relay confirms the join,
        // or 1 when the link ends first.
        m_joinRequest = request;
        ByteWriter numbers;
        numbers.Little<std::uint32_t>(request.record.IntAt(4)).Little<std::uint32_t>(request.record.IntAt(5));
        m_pLink->Send(StreamMessage(kRelayHead, kRelayJoin, numbers.Bytes()));
    }

    void Open(std::string_view openRecord)
    {
        const Record record = Record::ParseNested(openRecord, kOpenStreamLayout);
        // A refused open sets m_pGrant as well, so a second record is caught on a silent link too.
        Require(!m_pGrant, "a second stream was opened on one link");
        m_opened.client = static_cast<std::uint32_t>(record.IntAt(1));
        m_opened.kind = static_cast<StreamKind>(record.IntAt(2));
        m_opened.channel = static_cast<int>(record.IntAt(3));
        m_opened.streamId = static_cast<int>(record.IntAt(4));
        m_opened.road = static_cast<Road>(record.IntAt(5));

        // Media and messages travel apart, so a stream may be opened after its stop, or after a newer request. Such a
        // link stays silent until the client closes it.
        const auto found = m_server.m_grants.find({{m_opened.road, m_opened.client}, m_opened.kind, m_opened.channel});
        // NewGrant reuses the key, so the key alone may find a newer grant. If stream 5 was
        // replaced by stream 6 on the same channel, a late record for 5 finds the grant of 6 and
        // is refused.
        const bool granted = found != m_server.m_grants.end() && found->second->streamId == m_opened.streamId;
        // The substitute never enters m_grants, so FindGrant cannot hand it out and it stays
        // stopped. It also spares the other methods a separate state for refused streams.
        m_pGrant = granted ? found->second : std::make_shared<Grant>();
        m_pGrant->stopped |= !granted;
        m_server.m_site.Note(m_server.m_device.opened, m_opened);

        if (IsLive() && Options().livePace == LivePace::RealTime) {
            // At 25 frames per second the period is 40000 microseconds. The direct Tick sends the
            // first frame now rather than one period later.
            m_liveTimer.StartPeriodic(std::chrono::microseconds(1s) / Options().footage.frameRate);
            Tick();
        }
        Pump();
    }

    void Pump()
    {
        if (!MaySend())
            return;
        // A real-time stream matches neither branch, since Tick paces it. A flood's loop ends only
        // through the backlog that SendLive adds.
        if (m_opened.kind == StreamKind::Playback || m_opened.kind == StreamKind::Download)
            PumpRecording();
        else if (IsLive() && Options().livePace == LivePace::Flood)
            while (m_pLink->Backlog() < kFullBacklog)
                SendLive();
    }

    // Sends one step of a live stream: video, audio or both. It does not ask MaySend; Tick and
    // Pump do so beforehand, while SendFrames sends regardless of a stop or stall.
    void SendLive()
    {
        const Footage& footage = Options().footage;
        if (m_opened.kind == StreamKind::Live) {
            Frame frame = footage.Video(m_opened.channel, m_nNextVideo++);
            // Eight bytes replace eight, so a payload of at least that size keeps its length.
            if (Options().stampSendTime)
                frame.payload.replace(0, 8, ByteWriter().Little<std::int64_t>(MonotonicUs()).Bytes());
            Send(frame);
        }
        if (m_opened.kind == StreamKind::RecorderTalk || m_pGrant->audioOn)
            Send(footage.Audio(m_opened.channel, m_nNextAudio++));
    }

private:
    const DeviceOptions& Options() const { return m_server.m_device.Options(); }
    bool IsLive() const { return m_opened.kind == StreamKind::Live || m_opened.kind == StreamKind::RecorderTalk; }
    bool MaySend() const { return m_pGrant && !m_pGrant->stopped && !m_server.m_bStalled && m_pLink->IsOpen(); }

    void Tick()
    {
        if (!MaySend())
            return;
        // When the client is too far behind, the video number still advances, so the skipped frame
        // shows as a gap and later frames keep their place in time.
        if (m_pLink->Backlog() < kHopelessBacklog)
            SendLive();
        else
            ++m_nNextVideo;
    }

    void PumpRecording()
    {
        const Grant& grant = *m_pGrant;
        const Footage& footage = Options().footage;
        // The exchange stores the grant's count and yields the one seen last, so a difference
        // means a seek since the previous pass. Going from 1 to 3 makes a single jump to the
        // latest position. This comes before the pause check, so a seek during a pause is taken
        // over at once.
        if (std::exchange(m_nPositionings, grant.positionings) != grant.positionings) {
            m_nNextVideo = footage.FrameAt(grant.recording, grant.fromMs);
            m_bEndPushed = false;
        }
        if (grant.paused)
            return;

        const std::uint32_t end = footage.FrameAt(grant.recording, grant.toMs);
        // The pacing window may reach beyond the requested range, so the smaller frame number
        // wins.
        const std::uint32_t allowed = std::min(end, footage.FrameAt(grant.recording, grant.allowedMs));
        while (m_nNextVideo < allowed && m_pLink->Backlog() < kFullBacklog)
            Send(footage.Video(m_opened.channel, m_nNextVideo++, grant.recording.startMs));

        // The test uses the end of the range, not the allowed frame: running out of window is only
        // a wait for the next pacing request. The flag limits the push to one for each
        // positioning.
        if (m_nNextVideo >= end && !std::exchange(m_bEndPushed, true)) {
            // A copy is changed, because the grant's own request must keep its sequence number.
            DeviceMessage unasked = grant.request;
            unasked.seq = 0;
            m_server.m_device.Answer(unasked, kFileEnd,
                                     FileEnd(m_opened.channel, m_opened.kind == StreamKind::Download));
        }
    }

    void Send(const Frame& frame)
    {
        // Every other frame has a longer header, so that a client must follow the header's own length.
        const std::string bytes = frame.Bytes(frame.serial % 2 * 4);
        // A running timer marks a real-time stream, whose frames take the immediate path.
        m_liveTimer.IsRunning() ? m_pLink->SendAtOnce(bytes) : m_pLink->Send(bytes);
        ++m_server.m_nFramesSent;
    }

    // Handles one message and returns the bytes it used up. Zero means that the message is not
    // complete yet and nothing was consumed.
    std::size_t Read(std::string_view bytes)
    {
        const auto head = StreamHead::First(bytes);
        if (!head)
            return 0;
        if (head->head == kRelayHead)
            ReadRelayMessage(*head);
        else if (head->type == kOpenStream)
            Open(head->Body(bytes));
        else
            ReadMedia(head->type, std::string(head->Body(bytes)));
        return head->Total();
    }

    void ReadRelayMessage(const StreamHead& head)
    {
        // The relay echoes the join type as its confirmation, which settles the request that Join
        // kept.
        if (head.type == kRelayJoin)
            return AnswerJoin(0);
        const bool isHeartbeat = head.type == 0 && head.length == 0;
        Require(m_opened.route == MediaRoute::Relay && isHeartbeat, "stray relay message");
    }

    void ReadMedia(std::uint32_t type, std::string body)
    {
        Require(m_pGrant != nullptr, "media came before the stream was opened");
        Device& device = m_server.m_device;
        if (type == kMediaFrame) {
            // Audio already on its way when the talk was stopped is still accepted.
            Require(m_pGrant->talkOpened || m_pGrant->stopped, "audio came without a talk");
            return m_server.m_site.Note(device.talk, {m_opened.channel, std::move(body)});
        }
        Require(type == kMediaFaceLibrary && m_opened.kind == StreamKind::Faces, "unknown kind of media");
        m_server.m_site.Note(device.faceLibraries, std::move(body));
        if (!m_pGrant->stopped)
            device.Answer(m_pGrant->request, kGenericAnswer, GenericAnswer(0));
    }

    // The exchange empties m_joinRequest, so a request is answered once: after a confirmed join,
    // the call from End finds nothing to send.
    void AnswerJoin(std::int32_t result)
    {
        if (const auto request = std::exchange(m_joinRequest, std::nullopt))
            m_server.m_device.Answer(*request, kJoinRelay + 1, RelayAnswer(result));
    }

    void End()
    {
        AnswerJoin(1);
        // This destroys the stream itself, so it must stay the last statement and the join must be
        // answered before it.
        m_server.m_streams.remove_if([this](const Stream& stream) { return &stream == this; });
    }

    MediaServer& m_server;
    LinkPtr m_pLink;
    OpenedStream m_opened;
    std::shared_ptr<Grant> m_pGrant;
    std::optional<DeviceMessage> m_joinRequest;
    // Its initializer reads m_server, which therefore has to be declared earlier.
    Timer m_liveTimer;
    std::uint32_t m_nNextVideo = 0;
    std::uint32_t m_nNextAudio = 0;
    int m_nPositionings = 0;
    bool m_bEndPushed = false;
};

MediaServer::MediaServer(Site& site, Device& device) : m_site(site), m_device(device) {}

// Defined here because destroying the list needs the complete Stream, which the header only
// declares.
MediaServer::~MediaServer() = default;

Grant& MediaServer::NewGrant(const DeviceMessage& request, StreamKind kind, int channel)
{
    std::shared_ptr<Grant>& grant = m_grants[{ClientOf(request), kind, channel}];
    // A stream may still hold the old grant after the map lets go of it, and learns of its
    // replacement only through this flag.
    if (grant)
        grant->stopped = true;
    grant = std::make_shared<Grant>();
    grant->request = request;
    return *grant;
}

Grant* MediaServer::FindGrant(const DeviceMessage& message, StreamKind kind, int channel) const
{
    const auto found = m_grants.find({ClientOf(message), kind, channel});
    return found == m_grants.end() || found->second->stopped ? nullptr : found->second.get();
}

void MediaServer::Revoke(const ClientKey& client)
{
    for (auto grant = m_grants.begin(); grant != m_grants.end();) {
        if (std::get<ClientKey>(grant->first) == client) {
            // Erasing alone would not silence a stream, since it shares ownership of the grant.
            grant->second->stopped = true;
            grant = m_grants.erase(grant);
        } else {
            ++grant;
        }
    }
}

void MediaServer::Pump()
{
    for (Stream& stream : m_streams)
        stream.Pump();
}

MediaServer::Stream& MediaServer::AddStream(LinkPtr link, MediaRoute route)
{
    // The link and timer callbacks hold the stream's address, so streams must never move; a list
    // keeps them in place as others come and go.
    return m_streams.emplace_back(*this, std::move(link), route);
}

void MediaServer::ServeLan(LinkPtr link, std::string_view openRecord)
{
    // The caller has already taken the open record off the link, so it is passed on directly
    // instead of arriving through Read.
    AddStream(std::move(link), MediaRoute::Lan).Open(openRecord);
}

void MediaServer::Adopt(ClientMsPtr ms)
{
    AddStream(Link::Adopt(m_site, m_device.Id(), std::move(ms)), MediaRoute::Adopted);
}

void MediaServer::JoinRelay(const DeviceMessage& request)
{
    const Endpoint relay{static_cast<std::uint32_t>(request.record.IntAt(2)),
                         static_cast<std::uint16_t>(request.record.IntAt(3))};
    // Progress is reported before connecting, so that it precedes the final answer to the join.
    m_device.Answer(request, kRelayProgress, RelayProgress(0));
    AddStream(Link::Connect(m_site, m_device.Id(), relay), MediaRoute::Relay).Join(request);
}

void MediaServer::SendFrames(int channel, std::size_t count)
{
    for (Stream& stream : m_streams)
        for (std::size_t sent = 0; stream.IsOn(channel) && sent < count; ++sent)
            stream.SendLive();
}

void MediaServer::ForEachLink(int channel, const std::function<void(Link&)>& action)
{
    std::vector<LinkPtr> links; // the action may end them
    for (const Stream& stream : m_streams)
        if (stream.IsOn(channel))
            links.push_back(stream.GetLink());
    for (const LinkPtr& link : links)
        action(*link);
}

void MediaServer::Stall(bool stall)
{
    m_bStalled = stall;
    // While stalled, this sends nothing, because MaySend refuses. After the stall it restarts
    // recordings and floods, which have no timer to wake them.
    Pump();
}

void MediaServer::Delay(std::chrono::milliseconds delay)
{
    m_delay = delay;
    for (const Stream& stream : m_streams)
        stream.GetLink()->Delay(delay);
}

std::vector<OpenedStream> MediaServer::OpenStreams() const
{
    std::vector<OpenedStream> open;
    // Refused streams are listed too, since they hold a substitute grant.
    for (const Stream& stream : m_streams)
        if (const OpenedStream* opened = stream.Opened())
            open.push_back(*opened);
    return open;
}

} // namespace peers

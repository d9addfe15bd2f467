// The media side of a simulated device: the streams that it has granted and the links on which it serves them.
// It belongs to the site's loop.
#pragma once

#include "peers/Device.h"

#include <list>
#include <tuple>

namespace peers {

constexpr std::string_view kOpenStreamLayout = "-uuuUu";

/// A client of a device. Login ids of the two roads are counted separately.
using ClientKey = std::pair<Road, std::uint32_t>;

inline ClientKey ClientOf(const DeviceMessage& message)
{
    return {message.road, message.sender};
}

/// What a client was allowed to open, and how it has steered that since.
struct Grant {
    /// The request that was granted. Pushes and late answers go to its sender.
    DeviceMessage request;
    int streamId = 0;
    bool stopped = false;
    bool audioOn = false;
    bool talkOpened = false;

    Recording recording;
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    /// Frames before this time may be sent. Each pacing request moves it on by one window.
    std::int64_t allowedMs = 0;
    std::int64_t windowMs = 0;
    bool paused = false;
    /// Rises with each seek.
    int positionings = 0;
};

class MediaServer {
public:
    MediaServer(Site& site, Device& device);
    ~MediaServer();

    /// Stops an earlier grant of the same stream and takes its place.
    Grant& NewGrant(const DeviceMessage& request, StreamKind kind, int channel);
    /// Null when the message's sender has no such grant, or has stopped it.
    Grant* FindGrant(const DeviceMessage& message, StreamKind kind, int channel) const;
    /// Stops and forgets the client's grants. Links are left for the client to close.
    void Revoke(const ClientKey& client);
    /// Lets recordings go on after their grants have changed.
    void Pump();

    /// Serves a link of the local-network port that has sent this open-stream record.
    void ServeLan(LinkPtr link, std::string_view openRecord);
    void Adopt(ClientMsPtr ms);
    void JoinRelay(const DeviceMessage& request);

    void SendFrames(int channel, std::size_t count);
    void ForEachLink(int channel, const std::function<void(Link&)>& action);
    void Stall(bool stall);
    void Delay(std::chrono::milliseconds delay);

    std::vector<OpenedStream> OpenStreams() const;
    std::uint64_t FramesSent() const { return m_nFramesSent; }

private:
    class Stream;
    using GrantKey = std::tuple<ClientKey, StreamKind, int>;

    Stream& AddStream(LinkPtr link, MediaRoute route);

    Site& m_site;
    Device& m_device;
    std::map<GrantKey, std::shared_ptr<Grant>> m_grants;
    std::list<Stream> m_streams;
    std::chrono::milliseconds m_delay{0};
    bool m_bStalled = false;
    std::uint64_t m_nFramesSent = 0;
};

} // namespace peers

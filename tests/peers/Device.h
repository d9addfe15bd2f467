// A simulated camera or recorder. Clients reach it through the gateway and on its local-network port; media goes over
// that port, through the relay, or over a connection handed to AdoptMediaLink.
//
// The faults of TcpPeer (Lan()) concern the local-network port and the signalling links on it.
#pragma once

#include "peers/DeviceMessages.h"
#include "peers/TcpPeer.h"

namespace peers {

enum class LivePace {
    RealTime, ///< the first frame at once, then at the footage's rate
    Manual,   ///< only what SendFrames asks for
    Flood,    ///< as fast as the link takes them
};

struct DeviceOptions {
    std::string id = "CAM00000000001";
    /// "IPC" makes it a camera, anything else a recorder.
    std::string type = "IPC";
    /// Channels are numbered from 0.
    int channels = 1;
    /// Other credentials are refused with build result 2.
    std::string userName = "admin";
    std::string password = "s3cret-pw";

    /// The gateway's DeviceAddress. With port 0 the device stays off the cloud; Cloud::AddDevice fills it in.
    Endpoint gateway;
    Endpoint lan{kLoopback, 0};
    /// Whether Cloud::AddDevice makes it answer the local search, so that its media takes the local network.
    bool discoverable = false;

    Footage footage;
    LivePace livePace = LivePace::RealTime;
    /// Overwrites the first 8 bytes of each live picture with MonotonicUs at its sending, least significant first.
    bool stampSendTime = false;

    /// A playback or download covers the one recording in which it starts, and ends with the file-end push. The
    /// device sends one "duration" of it ahead, and one more for each pacing request.
    std::vector<Recording> recordings = Recordings(3, 30);
    /// Sends the whole of what a playback or download asks for at once, as a device that pays no heed to pacing.
    bool sendsAtOnce = false;
    std::size_t recordsPerPage = 10;
};

DeviceOptions Camera(std::string id = "CAM00000000001");
DeviceOptions Recorder(std::string id = "NVR00000000001", int channels = 4);

/// The video types of the open-stream record.
enum class StreamKind { Live = 1, Playback = 3, Download = 4, Faces = 5, RecorderTalk = 6 };
enum class MediaRoute { Lan, Relay, Adopted };

/// A media link on which a client has opened a stream.
struct OpenedStream {
    StreamKind kind = StreamKind::Live;
    int channel = 0;
    int streamId = 0;
    std::uint32_t client = 0;
    Road road = Road::Cloud;
    MediaRoute route = MediaRoute::Lan;
};

struct TalkFrame {
    int channel = 0;
    std::string bytes;
};

class DeviceServices;
class MediaServer;

class Device {
public:
    using Script = std::function<void(const DeviceMessage&)>;

    Device(Site& site, DeviceOptions options);
    ~Device();

    const DeviceOptions& Options() const { return m_options; }
    const std::string& Id() const { return m_options.id; }
    /// Its login id at the gateway; 0 while it is not logged in there.
    std::uint32_t LoginId() const;
    TcpPeer& Lan();
    /// What it answers to the local search.
    std::string SearchAnswer() const;
    /// A command text for this device: its identity and credentials, its local address, "cmd", then the members.
    /// Command("cmd_ptz_control", R"("channel_id":0,"ptz_cmd":1)")
    std::string Command(std::string_view cmd, std::string_view members = {}) const;

    // Scripting

    /// Messages of this number go to the script, on the loop, in place of Serve. A null script restores Serve.
    void On(std::uint32_t number, Script script);
    /// Such messages are only filed; the test may Serve or Answer them later.
    void Ignore(std::uint32_t number);
    void AnswerWith(std::uint32_t number, std::uint32_t answerNumber, std::string payload);
    /// Such messages get the generic answer with this result.
    void Refuse(std::uint32_t number, std::int32_t result);

    /// The regular behaviour. A message that the device has no use for is dropped; one from a client without a
    /// session is answered with build result 5.
    void Serve(const DeviceMessage& message);
    void Answer(const DeviceMessage& request, std::uint32_t number, std::string_view payload = {});
    /// Sends a message that answers nothing to every client with a session.
    void Push(std::uint32_t number, std::string_view payload);
    /// Forgets all sessions without a word. Media links stay.
    void ForgetSessions();

    // Media. A channel selects every open stream on it.

    /// Takes over an accepted connection on which the client will open a stream behind a StreamHead. On the loop.
    void AdoptMediaLink(ClientMsPtr ms);
    /// Sends the next frames of the channel's live streams and recorder talks, whatever the pace.
    void SendFrames(int channel, std::size_t count = 1);
    void SendOnMedia(int channel, std::string_view bytes);
    /// While on, no stream sends anything of its own accord.
    void StallMedia(bool stall = true);
    /// Whatever is sent on a media link from now on waits this long, so that a file end overtakes its frames.
    void DelayMedia(std::chrono::milliseconds delay);
    /// The client reads an end of file, or an error.
    void HangUpMedia(int channel);
    void AbortMedia(int channel);

    // Observing

    std::size_t Sessions() const;
    std::vector<OpenedStream> OpenStreams() const;
    /// Frames sent on all links so far.
    std::uint64_t FramesSent() const;
    std::string ChannelName(int channel) const;
    /// How many messages of this number have come so far, whether or not they were taken from the inbox.
    std::size_t Count(std::uint32_t number) const;

    /// Waits for the oldest filed message of this number and removes it.
    std::optional<DeviceMessage> Take(std::uint32_t number, std::chrono::milliseconds patience = kPatience)
    {
        return messages.TakeIf([&](const DeviceMessage& message) { return message.number == number; }, patience);
    }

    Inbox<DeviceMessage> messages;
    Inbox<OpenedStream> opened;
    Inbox<TalkFrame> talk;
    Inbox<std::string> faceLibraries;

private:
    class LanPort;
    class Uplink;

    void Receive(const Transmit& transmit, Road road);
    void CheckAddressing(const DeviceMessage& message) const;

    Site& m_site;
    const DeviceOptions m_options;
    std::map<std::uint32_t, Script> m_scripts;
    std::map<std::uint32_t, std::size_t> m_counts;
    std::unique_ptr<MediaServer> m_pMedia;
    std::unique_ptr<DeviceServices> m_pServices;
    std::unique_ptr<LanPort> m_pLanPort;
    std::unique_ptr<Uplink> m_pUplink;
};

} // namespace peers

// A built session whose media links end at a port that the test plays by hand.
#pragma once

#include "peers/Footage.h"
#include "peers/TcpPeer.h"
#include "session/SessionFixture.h"
#include "session/media/VantriProSubSession.h"

/// Keeps every byte that its clients send, and answers nothing.
class RawPort : public peers::TcpPeer {
public:
    static constexpr std::uint16_t kPort = 9100;

    explicit RawPort(peers::Site& site) : TcpPeer(site, "raw port", {peers::kLoopback, kPort}) {}

    /// Waits for that many bytes and removes them. Gives fewer when they do not come.
    std::string Take(std::size_t count)
    {
        (void)WaitFor([&] { return Unread() >= count; });
        return m_site.Ask([&] {
            std::string taken = m_received.substr(0, count);
            m_received.erase(0, count);
            return taken;
        });
    }

    std::size_t Unread() const
    {
        return m_site.Ask([&] { return m_received.size(); });
    }

    void HoldReading(bool hold)
    {
        m_site.Run([&] { Find(static_cast<LinkId>(Accepted()))->HoldReading(hold); });
    }

private:
    std::size_t OnBytes(LinkId, std::string_view bytes) override
    {
        m_received.append(bytes);
        return bytes.size();
    }

    std::string m_received;
};

class MediaFixture : public SessionFixture {
protected:
    MediaFixture()
    {
        onFrame = [this](const MediaFrameInfo& frame, const char*, int, bool) {
            ++offers;
            if (busy)
                return DvClient::kMediaBusy;
            payloads.Push(std::string(frame.payload));
            return 0;
        };
        UseLan("127.0.0.1");
    }

    ~MediaFixture() override { Close(); }

    void UseLan(const std::string& ip)
    {
        OnLoop([&] { session->Routes().SetLanAddress(ip, RawPort::kPort); });
    }

    /// Goes over to a cloud session that has only the relay.
    void UseRelay()
    {
        OpenCloud();
        Build();
        UseLan("");
        OnLoop([&] { session->Routes().SetRelayAddress("127.0.0.1", RawPort::kPort); });
    }

    /// Files a stream on channel 3 and starts its connection.
    SdkResultCode Start(VideoType type, int streamId = 0)
    {
        SdkResultCode code = -1;
        OnLoop([&] {
            session->AddStream(kMission, type, 3, streamId);
            code = session->ConnectStream(kMission).code;
        });
        return code;
    }

    /// Takes the link frame that opens a stream on the local network.
    void AwaitOpen()
    {
        const auto length = ByteReader(port.Take(4)).Big<std::uint32_t>();
        ASSERT_GT(length, 4U);
        port.Take(length - 4);
    }

    void Open(VideoType type)
    {
        ASSERT_EQ(Start(type), 0);
        AwaitOpen();
    }

    /// The next bytes from the library must be these, given as for Hex.
    void ExpectBytes(std::string_view hex) { EXPECT_EQ(ToHex(port.Take(Hex(hex).size())), ToHex(Hex(hex))); }

    /// Skips time, and returns once the timers that became due have run.
    void Skip(std::chrono::milliseconds amount)
    {
        OnLoop([] {});
        SkipTime(amount);
        OnLoop([] {});
    }

    static std::string FrameBytes(std::string payload, std::int64_t timeMs = 0)
    {
        peers::Frame frame;
        frame.timeMs = timeMs;
        frame.payload = std::move(payload);
        return frame.Bytes();
    }

    /// The event that ends the stream of Start.
    static std::string EndEvent(int code, int connType, const char* type = "live_playing_percent")
    {
        return Format(R"({"type":"%s","device_id":"DEV","channel_id":3,"stream_id":0,"code":%d,"percent":0,)"
                      R"("connType":%d})",
                      type, code, connType);
    }

    static constexpr MissionKey kMission = Session::GetLiveMission(3);

    peers::Site site;
    RawPort& port = site.Add<RawPort>();
    /// While set, the handler takes no frame.
    std::atomic<bool> busy{false};
    std::atomic<int> offers{0};
    Inbox<std::string> payloads;
};

#include "peers/Device.h"

#include "peers/DeviceServices.h"
#include "peers/Gateway.h"
#include "platform/Log.h"

namespace peers {

DeviceOptions Camera(std::string id)
{
    DeviceOptions options;
    options.id = std::move(id);
    return options;
}

DeviceOptions Recorder(std::string id, int channels)
{
    DeviceOptions options = Camera(std::move(id));
    options.type = "NVR";
    options.channels = channels;
    return options;
}

/// The local-network port. A link's first frame makes it a signalling link or a media link.
class Device::LanPort : public TcpPeer {
public:
    LanPort(Site& site, Device& device) : TcpPeer(site, device.Id(), device.Options().lan), m_device(device) {}

    void Deliver(const Transmit& message) const
    {
        SendTo(message.receiver - kFirstLoginId,
               LinkFrame(RouterMessage{0, kRouterTransmit, message.Nested()}.Nested()));
    }

private:
    static constexpr std::uint32_t kFirstLoginId = 500;

    void OnFrame(LinkId id, std::string_view frame) override
    {
        const RouterMessage routed = RouterMessage::Parse(LinkFrameBody(frame));
        if (routed.type == 0 && routed.command == kLogin && routed.payload.empty())
            return SendTo(id, LinkFrame(RouterMessage{0, kLoginAnswer, LoginAnswer(kFirstLoginId + id)}.Nested()));

        Require(routed.command == kRouterTransmit && (routed.type == 0 || routed.type == kRouterTransmit),
                "unknown router message");
        const Transmit message = Transmit::Parse(routed.payload);
        if (routed.type == kRouterTransmit)
            return OpenStream(id, message);
        Require(message.sender == kFirstLoginId + id, "a transmit message names another sender");
        m_device.Receive(message, Road::Local);
    }

    void OpenStream(LinkId id, const Transmit& message)
    {
        Transmit expected;
        expected.number = kOpenStream;
        expected.sender = static_cast<std::uint32_t>(Record::ParseNested(message.payload, kOpenStreamLayout).IntAt(1));
        expected.payload = message.payload;
        Require(message.Nested() == expected.Nested(), "the envelope of an open-stream record is wrong");
        m_device.m_pMedia->ServeLan(Release(id), message.payload);
    }

    void OnEnd(LinkId id) override { m_device.m_pServices->EndSession({Road::Local, kFirstLoginId + id}); }

    Device& m_device;
};

/// The device's own link to the gateway. It is made again whenever it is lost.
class Device::Uplink {
public:
    explicit Uplink(Device& device) : m_device(device), m_retryTimer(device.m_site.Ground(), [this] { Connect(); })
    {
        if (device.Options().gateway.port != 0)
            Connect();
    }

    std::uint32_t LoginId() const { return m_nLoginId; }

    void Send(const RouterMessage& message) const
    {
        if (m_pLink)
            m_pLink->Send(LinkFrame(message.Nested()));
    }

private:
    void Connect()
    {
        m_pLink = Link::Connect(m_device.m_site, m_device.Id(), m_device.Options().gateway);
        m_pLink->OnBytes([this](std::string_view bytes) {
            const auto frame = FirstLinkFrame(bytes);
            if (frame)
                Read(RouterMessage::Parse(LinkFrameBody(*frame)));
            return frame ? frame->size() : 0;
        });
        m_pLink->OnEnd([this] {
            m_nLoginId = 0;
            m_retryTimer.Start(100ms);
        });
        Send({kRouterRequest, kDeviceLogin, m_device.Id()});
    }

    void Read(const RouterMessage& message)
    {
        if (message.type == kRouterTransmit)
            return m_device.Receive(Transmit::Parse(message.payload), Road::Cloud);
        const auto loginId = static_cast<std::uint32_t>(Record::ParseNested(message.payload, "-uuu").IntAt(1));
        if (message.command == kClientGone)
            m_device.m_pServices->EndSession({Road::Cloud, loginId});
        else
            m_nLoginId = loginId;
    }

    Device& m_device;
    LinkPtr m_pLink;
    Timer m_retryTimer;
    std::atomic<std::uint32_t> m_nLoginId{0};
};

Device::Device(Site& site, DeviceOptions options)
    : m_site(site),
      m_options(std::move(options)),
      m_pMedia(std::make_unique<MediaServer>(site, *this)),
      m_pServices(std::make_unique<DeviceServices>(*this, *m_pMedia)),
      m_pLanPort(std::make_unique<LanPort>(site, *this)),
      m_pUplink(std::make_unique<Uplink>(*this))
{
}

Device::~Device() = default;

std::uint32_t Device::LoginId() const
{
    return m_pUplink->LoginId();
}

TcpPeer& Device::Lan()
{
    return *m_pLanPort;
}

std::string Device::SearchAnswer() const
{
    return Format(R"({"SerialNum":%s,"DevPort":%u,"DevChannelNum":%d,"DEVICE_TYPE":%s,"DevOnlineSta":%s})",
                  Quoted(Id()).c_str(), m_pLanPort->Address().port, m_options.channels, Quoted(m_options.type).c_str(),
                  LoginId() != 0 ? "true" : "false");
}

std::string Device::Command(std::string_view cmd, std::string_view members) const
{
    const Endpoint lan = m_pLanPort->Address();
    std::string text =
        Format(R"({"device_id":%s,"dev_username":%s,"dev_passwd":%s,)"
               R"("dev_local_ip":"%s","dev_local_port":%u,"cmd":%s)",
               Quoted(Id()).c_str(), Quoted(m_options.userName).c_str(), Quoted(m_options.password).c_str(),
               MsIPv4IntToStr(lan.ip).c_str(), lan.port, Quoted(cmd).c_str());
    if (!members.empty())
        text.append(",").append(members);
    return text + '}';
}

void Device::Receive(const Transmit& transmit, Road road)
{
    DeviceMessage message{transmit, road, {}};
    // A fault in one message spoils neither the link nor what a test sees of the message.
    const auto complainOf = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const Malformed& error) {
            m_site.Complain(Format("%s: message 0x%X: %s", Id().c_str(), message.number, error.what()));
        }
    };
    complainOf([&] {
        ReadPayload(message);
        CheckAddressing(message);
    });
    complainOf([&] {
        const Script script = m_scripts[message.number];
        script ? script(message) : m_pServices->Serve(message);
    });
    ++m_counts[message.number];
    m_site.Note(messages, message);
}

void Device::CheckAddressing(const DeviceMessage& message) const
{
    Require(message.seq > 0 && message.deviceId == Id() && message.value6 == 1, "wrong sequence number or device");
    const bool isCloud = message.road == Road::Cloud;
    Require(message.text7 == (isCloud ? kDeviceRouteText : "") &&
                message.value8 == (isCloud ? kDeviceRouteNumber : 0) && message.value9 == (isCloud ? 1 : 0),
            "the route values are not those of the device information");
}

void Device::On(std::uint32_t number, Script script)
{
    m_site.Run([&] { m_scripts[number] = std::move(script); });
}

void Device::Ignore(std::uint32_t number)
{
    On(number, [](const DeviceMessage&) {});
}

void Device::AnswerWith(std::uint32_t number, std::uint32_t answerNumber, std::string payload)
{
    On(number, [this, answerNumber, payload = std::move(payload)](const DeviceMessage& request) {
        Answer(request, answerNumber, payload);
    });
}

void Device::Refuse(std::uint32_t number, std::int32_t result)
{
    AnswerWith(number, kGenericAnswer, GenericAnswer(result));
}

void Device::Serve(const DeviceMessage& message)
{
    m_site.Run([&] { m_pServices->Serve(message); });
}

void Device::Answer(const DeviceMessage& request, std::uint32_t number, std::string_view payload)
{
    Transmit answer = request;
    answer.number = number;
    answer.payload = payload;
    std::swap(answer.sender, answer.receiver);
    m_site.Run([&] {
        if (request.road == Road::Local)
            m_pLanPort->Deliver(answer);
        else
            m_pUplink->Send({kRouterTransmit, static_cast<std::uint16_t>(number), answer.Nested()});
    });
}

void Device::Push(std::uint32_t number, std::string_view payload)
{
    m_site.Run([&] {
        for (const auto& [client, build] : m_pServices->Sessions()) {
            DeviceMessage unasked = build;
            unasked.seq = 0;
            Answer(unasked, number, payload);
        }
    });
}

void Device::ForgetSessions()
{
    m_site.Run([&] { m_pServices->ForgetSessions(); });
}

void Device::AdoptMediaLink(ClientMsPtr ms)
{
    m_pMedia->Adopt(std::move(ms));
}

void Device::SendFrames(int channel, std::size_t count)
{
    m_site.Run([&] { m_pMedia->SendFrames(channel, count); });
}

void Device::SendOnMedia(int channel, std::string_view bytes)
{
    m_site.Run([&] { m_pMedia->ForEachLink(channel, [&](Link& link) { link.Send(bytes); }); });
}

void Device::StallMedia(bool stall)
{
    m_site.Run([&] { m_pMedia->Stall(stall); });
}

void Device::DelayMedia(std::chrono::milliseconds delay)
{
    m_site.Run([&] { m_pMedia->Delay(delay); });
}

void Device::HangUpMedia(int channel)
{
    m_site.Run([&] { m_pMedia->ForEachLink(channel, &Link::Close); });
}

void Device::AbortMedia(int channel)
{
    m_site.Run([&] { m_pMedia->ForEachLink(channel, &Link::Abort); });
}

std::size_t Device::Sessions() const
{
    return m_site.Ask([&] { return m_pServices->Sessions().size(); });
}

std::vector<OpenedStream> Device::OpenStreams() const
{
    return m_site.Ask([&] { return m_pMedia->OpenStreams(); });
}

std::uint64_t Device::FramesSent() const
{
    return m_site.Ask([&] { return m_pMedia->FramesSent(); });
}

std::string Device::ChannelName(int channel) const
{
    return m_site.Ask([&] { return m_pServices->Settings().ChannelName(channel); });
}

std::size_t Device::Count(std::uint32_t number) const
{
    return m_site.Ask([&] { return m_counts.count(number) ? m_counts.at(number) : 0; });
}

} // namespace peers

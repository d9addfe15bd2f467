#include "session/media/SubConnection.h"

#include "platform/Guarded.h"
#include "session/VantriProSession.h"
#include "session/media/MediaFrame.h"
#include "session/media/VantriProSubSession.h"
#include "signalling/DebugLog.h"

#include <event2/buffer.h>

using namespace std::chrono_literals;

namespace {

constexpr MsTimeout kStreamReadTimeout = 20s;
constexpr auto kBusyRetry = 10ms;

constexpr int kTcpReceiveBuffer = 0x20000;
constexpr std::size_t kWriteLowWatermark = 0x4000;
constexpr std::size_t kWriteHighWatermark = 0x20000;

/// The event bit of a failure on the sending side.
constexpr short kWhileWriting = 0x02;

constexpr std::int64_t kRatePeriodMs = 1000;
constexpr std::size_t kRateSlots = 10;

struct OpenStreamReq {
    std::uint32_t ownLoginId;
    VideoType videoType;
    int channel;
    int streamId;
    SessionType sessionType;

    void writeTo(tars::TarsOutputStream& os) const
    {
        os.write(ownLoginId, 1);
        os.write(static_cast<int>(videoType), 2);
        os.write(static_cast<std::uint32_t>(channel), 3);
        os.writeIfNotZero(static_cast<std::uint32_t>(streamId), 4);
        os.writeIfNotZero(static_cast<int>(sessionType), 5);
    }
};

SdkResultCode StreamFailure(short events)
{
    if (events == kMsEventEof)
        return kMediaLinkClosed;
    return events == kMsEventReadTimeout ? kMediaReadTimeout : kMediaLinkError;
}

} // namespace

SubConnection::SubConnection(VantriProSubSession& subSession)
    : m_subSession(subSession),
      m_session(subSession.Owner()),
      m_pReader(std::make_shared<StreamReader>(StreamReader::Framing::Relay)),
      m_retryTimer(m_session.Ground(), [this] { OfferHeldFrame(); }),
      m_rateCount(RateCountCreate(kRatePeriodMs, kRateSlots))
{
}

SubConnection::~SubConnection()
{
    const double seconds = static_cast<double>(RateCountElapsedUs(m_rateCount)) / 1e6;
    if (!m_pClientMs || seconds <= 0)
        return;
    const std::size_t unread = evbuffer_get_length(ClientMsGetInput(m_pClientMs.get()));
    const double kiloBytes = (static_cast<double>(RateCountTotal(m_rateCount)) + static_cast<double>(unread)) / 1024;
    LOG_DEBUG("device: %s, channel: %d, rate count: %.2f secs recv %.2f KBytes %.2f KBytes/sec!",
              m_session.DeviceId().c_str(), m_subSession.Channel(), seconds, kiloBytes, kiloBytes / seconds);
}

bool SubConnection::OpenTcpLink()
{
    UniqueSocket sock(TCPOpen());
    if (!sock) {
        LOG_ERROR("create ipv4 tcp socket failed!");
        return false;
    }
    SetSockNoBlock(sock.Get());
    int receiveBuffer = kTcpReceiveBuffer;
    SetSockRecvbuf(sock.Get(), receiveBuffer);
    m_pClientMs.reset(ClientMsNewSSL(m_session.Ground(), sock.Get(), ClientMsTcp));
    if (m_pClientMs)
        sock.Release();
    return m_pClientMs != nullptr;
}

bool SubConnection::OpenUdtLink(MsSocket sock)
{
    m_pClientMs.reset(ClientMsNewSSL(m_session.Ground(), sock, ClientMsUdt));
    return m_pClientMs != nullptr;
}

int SubConnection::Connect(const std::string& ip, std::uint16_t port, bool bIsIPV6, MsTimeout timeout,
                           ClientMsEventCb onEvent)
{
    ClientMs* ms = m_pClientMs.get();
    ClientMsSetCb(ms, &SubConnRecvCb, nullptr, onEvent, this);
    ClientMsSetTimeouts(ms, timeout);
    return bIsIPV6 ? ClientMsConnectFamily(ms, ip, port, kMsFamilyIPv6) : ClientMsConnect(ms, ip, port);
}

std::size_t SubConnection::UnsentBytes() const
{
    return evbuffer_get_length(ClientMsGetOutput(m_pClientMs.get()));
}

int SubConnection::WriteMessage(std::uint32_t type, std::string_view body)
{
    const std::string head = EncodeStreamHead(kMediaHead, type, body.size());
    const MsIoVec pieces[] = {{head.data(), head.size()}, {body.data(), body.size()}};
    return ClientMsWriteV(m_pClientMs.get(), pieces, std::size(pieces));
}

void SubConnection::Write(std::string_view bytes)
{
    ClientMsWrite(m_pClientMs.get(), bytes.data(), bytes.size());
}

std::string SubConnection::OpenStreamRecord() const
{
    return tars::Encode(OpenStreamReq{m_session.OwnLoginId(), m_subSession.Type(), m_subSession.Channel(),
                                      m_subSession.StreamId(), m_session.Type()});
}

void SubConnection::StartReading()
{
    // The reader takes whatever has come, so the watermark never has to follow the message lengths.
    ClientMsSetWatermark(m_pClientMs.get(), kMsRead, 1, kMsDefaultHighWatermark);
    ClientMsEnable(m_pClientMs.get(), kMsRead);
}

void SubConnection::Connected()
{
    m_bStreaming = true;
    m_pReader->SetFraming(StreamReader::Framing::Media);
    ClientMsSetCb(m_pClientMs.get(), &SubConnRecvCb, nullptr, &SubConnEventCb, this);
    StartReading();
    ClientMsSetWatermark(m_pClientMs.get(), kMsWrite, kWriteLowWatermark, kWriteHighWatermark);
    ClientMsSetTimeouts(m_pClientMs.get(), m_subSession.IsOutgoing() ? kMsNoTimeout : kStreamReadTimeout);
    m_subSession.OnStreamOpen();
}

void SubConnection::Disconnect(SdkResultCode nErrCode)
{
    LOG_DEBUG("device: %s, channel: %d, nErrCode: %d", m_session.DeviceId().c_str(), m_subSession.Channel(), nErrCode);
    m_subSession.EndStream(nErrCode);
}

void SubConnection::SubConnEventCb(ClientMs*, short events, void* self)
{
    static_cast<SubConnection*>(self)->OnStreamEvent(events);
}

void SubConnection::SubConnRecvCb(ClientMs*, void* self)
{
    static_cast<SubConnection*>(self)->Receive();
}

void SubConnection::OnStreamEvent(short events)
{
    if (!m_linkFailure)
        m_linkFailure = StreamFailure(events);
    // When sending to a peer that has gone fails, its last frames may still wait in the socket. The reading side
    // reports the end behind them.
    if (events & kWhileWriting)
        return;
    m_bInputEnded = true;
    Receive();
}

/// Bytes that cannot be stored, a body for want of memory among them, break the link as the network would, so that no
/// frame goes missing while the stream goes on behind it.
void SubConnection::Receive()
{
    const auto alive = m_lifetime.Watch();
    if (!RunGuarded([this] { ReceiveAll(); }) && alive)
        Disconnect(kMediaLinkError);
}

void SubConnection::ReceiveAll()
{
    const auto alive = m_lifetime.Watch();
    while (alive && !m_retryTimer.IsRunning()) {
        const MsIoBuf room = m_pReader->Room();
        const std::size_t count = ClientMsRead(m_pClientMs.get(), room.data, room.length);
        if (count == 0) {
            if (m_bInputEnded)
                Disconnect(m_linkFailure.value_or(kMediaLinkError));
            return;
        }
        switch (m_pReader->Filled(count)) {
        case StreamReader::Result::NeedMore:
            break;
        case StreamReader::Result::RelayBody:
            if (!m_bStreaming)
                TcpRelayRecvBodyCb(m_pReader->Body());
            break;
        case StreamReader::Result::MediaBody:
            RateCountAdd(m_rateCount, static_cast<std::int64_t>(MediaStreamHead::kSize + m_pReader->Body().size()));
            OfferFrame();
            break;
        case StreamReader::Result::Broken:
            return Disconnect(m_bStreaming ? kMediaBadFraming : kRelayBadFraming);
        }
    }
}

bool SubConnection::OfferFrame()
{
    const std::shared_ptr<StreamReader> reader = m_pReader;
    const std::optional<MediaFrameInfo> frame = ParseMediaFrame(reader->Body());
    if (!frame) {
        LOG_ERROR("frame header points outside its %zu bytes, dropped", reader->Body().size());
        return true;
    }
    const auto alive = m_lifetime.Watch();
    const VantriProSubSession::Delivery delivery = m_subSession.DeliverFrame(*frame);
    if (!alive)
        return false;
    switch (delivery) {
    case VantriProSubSession::Delivery::Taken:
        return true;
    case VantriProSubSession::Delivery::Busy:
        ClientMsHoldReading(m_pClientMs.get());
        m_retryTimer.Start(kBusyRetry);
        return false;
    case VantriProSubSession::Delivery::Lost:
        break;
    }
    LOG_ERROR("device: %s, channel: %d, a frame could not be kept", m_session.DeviceId().c_str(),
              m_subSession.Channel());
    Disconnect(kMediaLinkError);
    return false;
}

void SubConnection::OfferHeldFrame()
{
    if (!OfferFrame())
        return;
    ClientMsEnable(m_pClientMs.get(), kMsRead);
    Receive();
}

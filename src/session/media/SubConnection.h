// The link under one media stream. A subclass connects and opens the stream in its own way; from then on all routes
// carry the same framing, which is read here. Belongs to "ClientCore".
#pragma once

#include "runtime/ClientMs.h"
#include "runtime/Lifetime.h"
#include "runtime/LoopEvents.h"
#include "runtime/containers/RateCount.h"
#include "session/SdkResultCode.h"
#include "session/media/StreamFraming.h"

#include <memory>
#include <optional>

class VantriProSession;
class VantriProSubSession;

/// The relay broke its framing, or closed the link, before the stream was open.
constexpr SdkResultCode kRelayBadFraming = 518;
constexpr SdkResultCode kRelayClosed = 519;

class SubConnection {
public:
    virtual ~SubConnection();
    SubConnection(const SubConnection&) = delete;
    SubConnection& operator=(const SubConnection&) = delete;

    /// Returns 0 when the connect has started, else -1. The outcome comes on a later loop pass.
    virtual int ConnectToPeer(const std::string& ip, std::uint16_t port, bool bIsIPV6) = 0;

    /// Whether the stream has been opened. Nothing else may be sent before that.
    bool IsStreaming() const { return m_bStreaming; }
    std::size_t UnsentBytes() const;
    /// Queues the body behind its head, whole or not at all. Returns 0 or -1.
    int WriteMessage(std::uint32_t type, std::string_view body);

protected:
    explicit SubConnection(VantriProSubSession& subSession);

    /// Each makes the link and says whether it could.
    bool OpenTcpLink();
    /// On success the socket is the transport's.
    bool OpenUdtLink(MsSocket sock);
    /// The time-out and the callback hold until Connected. The callback's user pointer is this SubConnection.
    int Connect(const std::string& ip, std::uint16_t port, bool bIsIPV6, MsTimeout timeout, ClientMsEventCb onEvent);

    template <class Transport>
    static Transport& FromUser(void* user)
    {
        return static_cast<Transport&>(*static_cast<SubConnection*>(user));
    }

    /// A relay's message that came before Connected. May end the stream.
    virtual void TcpRelayRecvBodyCb(std::string_view /*body*/) {}

    /// What tells the device which stream this link is for.
    std::string OpenStreamRecord() const;
    void Write(std::string_view bytes);
    /// Before Connected only a relay has anything to say.
    void StartReading();

    /// The open-stream request is on its way: from now on the link carries media.
    void Connected();
    /// Ends the stream and reports it. This object is gone afterwards, and the session may be.
    void Disconnect(SdkResultCode nErrCode);

    VantriProSubSession& m_subSession;
    VantriProSession& m_session;

private:
    static void SubConnEventCb(ClientMs* ms, short events, void* self);
    static void SubConnRecvCb(ClientMs* ms, void* self);

    void OnStreamEvent(short events);
    void Receive();
    void ReceiveAll();
    /// True when the frame is done with and this object still exists.
    bool OfferFrame();
    void OfferHeldFrame();

    /// Shared with a running frame call, whose frame must stay readable even if the handler removes the stream.
    const std::shared_ptr<StreamReader> m_pReader;
    ClientMsPtr m_pClientMs;
    bool m_bStreaming = false;
    /// Runs while the handler has not taken the reader's body. The link is held meanwhile.
    Timer m_retryTimer;
    /// The first failure of the open link. It is reported when nothing more can come and all frames were taken.
    std::optional<SdkResultCode> m_linkFailure;
    bool m_bInputEnded = false;
    RateCount m_rateCount;
    Lifetime m_lifetime;
};

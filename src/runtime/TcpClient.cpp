// The TCP transport behind ClientMs: a buffered socket of libevent, with the read watermark and the read time-out
// applied here so that they also cover bytes already buffered and a connect that hangs.
#include "platform/Clock.h"
#include "platform/Guarded.h"
#include "runtime/LoopEvents.h"
#include "runtime/MsTransport.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>

#include <algorithm>

namespace {

/// libevent would hand the system only 16 KiB on each loop pass.
constexpr std::size_t kMaxSingleWrite = 256 * 1024;

class TcpClient final : public ClientMs {
public:
    explicit TcpClient(GroundMs* loop)
        : ClientMs(loop, ClientMsTcp),
          m_notify(loop, [this] { OfferInput(); }),
          m_readTimer(loop, [this] { OnReadTimer(); }),
          m_failure(loop, [this] { OnEvent(m_nFailureEvents); })
    {
    }

    ~TcpClient() override
    {
        // A last message written just before closing still goes out if the system takes it at once.
        if (m_socket && Fd() > 0 && !m_bConnecting && evbuffer_get_length(Output()) > 0) {
            evbuffer_unfreeze(Output(), 1);
            evbuffer_write(Output(), Fd());
        }
    }

    bool Open(MsSocket sock)
    {
        m_socket.reset(bufferevent_socket_new(GroundMsGetBase(ground), sock > 0 ? sock : -1, BEV_OPT_CLOSE_ON_FREE));
        if (!m_socket)
            return false;
        if (sock > 0)
            Prepare(sock);
        bufferevent_set_max_single_write(m_socket.get(), kMaxSingleWrite);
        LimitInput(kMsNoReadWatermark, kMsDefaultHighWatermark);
        bufferevent_setcb(m_socket.get(), &ClientMsTcpReadCb, &ClientMsWriteWrapCb, &ClientMsTcpEventCb, this);
        return true;
    }

    int Connect(const std::string& host, std::uint16_t port) override
    {
        if (port == 0)
            return -1;
        const std::uint32_t ip = ResolveIPv4(host);
        if (ip != 0 && Fd() <= 0 && !OpenOwnSocket())
            return -1;
        m_bConnecting = true;
        RestartReadTimer();
        const NativeAddress peer({ip, port});
        if (ip == 0 || bufferevent_socket_connect(m_socket.get(), peer.Get(), peer.Length()) != 0)
            FailLater(kMsEventError);
        return 0;
    }

    void CallbacksChanged() override { AnnounceInput(); }

    void SetWatermark(short directions, std::size_t low, std::size_t high) override
    {
        if (directions & kMsWrite) {
            m_nWriteLow = low;
            bufferevent_setwatermark(m_socket.get(), kMsWrite, low, high);
        }
        if (directions & kMsRead) {
            m_nReadLow = low;
            if (low == kMsNoReadWatermark)
                LimitInput(low, high);
            else // Reading must not stop short of what the reader waits for.
                LimitInput(0, high == 0 ? 0 : std::max(low, high));
            AnnounceInput();
        }
    }

    int SetTimeouts(MsTimeout read, MsTimeout write) override
    {
        m_readTimeout = read;
        RestartReadTimer();
        const timeval wait{static_cast<std::int32_t>(write.count() / 1000),
                           static_cast<std::int32_t>(write.count() % 1000 * 1000)};
        return bufferevent_set_timeouts(m_socket.get(), nullptr, write == kMsNoTimeout ? nullptr : &wait);
    }

    void Enable(short directions) override
    {
        bufferevent_enable(m_socket.get(), directions & (kMsRead | kMsWrite));
        if (directions & kMsRead) {
            m_bReading = true;
            RestartReadTimer();
            AnnounceInput();
        }
    }

    void HoldReading() override
    {
        m_bReading = false;
        bufferevent_disable(m_socket.get(), kMsRead);
        m_readTimer.Stop();
    }

    std::size_t Read(void* buffer, std::size_t size) override
    {
        std::size_t taken = bufferevent_read(m_socket.get(), buffer, size);
        if (taken > 0 && taken < size && m_bReading)
            taken += ReadPastBuffer(static_cast<char*>(buffer) + taken, size - taken);
        AnnounceInput();
        return taken;
    }

    int Write(const MsIoVec* pieces, std::size_t count) override
    {
        if (count == 1)
            return bufferevent_write(m_socket.get(), pieces->data, pieces->length);
        const Owned<evbuffer, evbuffer_free> message(evbuffer_new());
        if (!message)
            return -1;
        for (std::size_t i = 0; i < count; ++i) {
            if (pieces[i].length > 0 && evbuffer_add(message.get(), pieces[i].data, pieces[i].length) != 0)
                return -1;
        }
        return bufferevent_write_buffer(m_socket.get(), message.get());
    }

    evbuffer* Input() override { return bufferevent_get_input(m_socket.get()); }
    evbuffer* Output() override { return bufferevent_get_output(m_socket.get()); }
    MsSocket Fd() override { return bufferevent_getfd(m_socket.get()); }

private:
    static void ClientMsTcpReadCb(bufferevent*, void* self)
    {
        auto* client = static_cast<TcpClient*>(self);
        RunGuarded([client] {
            client->NoteInput();
            client->OfferInput();
        });
    }

    static void ClientMsWriteWrapCb(bufferevent*, void* self)
    {
        auto* client = static_cast<TcpClient*>(self);
        if (client->onWrite && client->m_nWriteLow != 0)
            RunGuarded([client] { client->onWrite(client, client->user); });
    }

    static void ClientMsTcpEventCb(bufferevent*, short events, void* self)
    {
        RunGuarded([&] { static_cast<TcpClient*>(self)->OnEvent(events); });
    }

    static void Prepare(MsSocket sock)
    {
        SetSockNoBlock(sock);
        SetSockNoDelay(sock);
    }

    /// libevent could open the socket itself, but child processes would inherit that one.
    bool OpenOwnSocket()
    {
        const MsSocket sock = TCPOpen();
        if (sock <= 0)
            return false;
        Prepare(sock);
        bufferevent_setfd(m_socket.get(), sock);
        return true;
    }

    /// Sets libevent's own watermarks. It reports a full input over and over, so while nobody has asked for input it
    /// must report none; otherwise it reports every arrival.
    void LimitInput(std::size_t reportFrom, std::size_t limit)
    {
        if (reportFrom == m_nReportFrom && limit == m_nReadHigh)
            return;
        m_nReportFrom = reportFrom;
        m_nReadHigh = limit;
        bufferevent_setwatermark(m_socket.get(), kMsRead, reportFrom, limit);
    }

    void FailLater(short events)
    {
        bufferevent_disable(m_socket.get(), kMsRead | kMsWrite);
        m_nFailureEvents = events;
        m_failure.Start({});
    }

    void OnEvent(short events)
    {
        if (events == kMsEventConnected) {
            m_bConnecting = false;
            if (onRead)
                Enable(kMsRead);
            RestartReadTimer();
        } else if (events != kMsEventWriteTimeout) {
            m_readTimer.Stop();
        }
        if (onEvent)
            onEvent(this, events, user);
    }

    /// libevent reads 4 KiB at a time. The rest of a large message goes from the socket straight to the reader.
    std::size_t ReadPastBuffer(char* buffer, std::size_t size)
    {
        const int received = RecvMs(Fd(), buffer, size);
        if (received < 0 && !SockWouldBlock())
            FailLater(BEV_EVENT_READING | BEV_EVENT_ERROR);
        return received > 0 ? static_cast<std::size_t>(received) : 0;
    }

    bool ReaderIsDue()
    {
        return onRead && m_bReading && evbuffer_get_length(Input()) >= std::max<std::size_t>(m_nReadLow, 1);
    }

    /// The notice runs before the socket is read again, so the end of the stream cannot overtake buffered bytes.
    void AnnounceInput()
    {
        if (ReaderIsDue())
            m_notify.Trigger();
    }

    void OfferInput()
    {
        if (ReaderIsDue())
            onRead(this, user);
    }

    /// Only the time is noted, which spares moving the timer for every read.
    void NoteInput()
    {
        m_nLastInputUs = MonotonicUs();
        if (!m_readTimer.IsRunning())
            RestartReadTimer();
    }

    void RestartReadTimer()
    {
        m_nLastInputUs = MonotonicUs();
        if (m_readTimeout != kMsNoTimeout && (m_bReading || m_bConnecting))
            m_readTimer.Start(m_readTimeout);
        else
            m_readTimer.Stop();
    }

    void OnReadTimer()
    {
        const Timer::Duration quiet(MonotonicUs() - m_nLastInputUs);
        if (quiet < m_readTimeout)
            m_readTimer.Start(m_readTimeout - quiet);
        else if (m_nReadHigh != 0 && evbuffer_get_length(Input()) >= m_nReadHigh)
            RestartReadTimer(); // It is the reader who is behind, not the peer.
        else
            OnEvent(kMsEventReadTimeout);
    }

    Owned<bufferevent, bufferevent_free> m_socket;
    Timer m_notify;
    Timer m_readTimer;
    Timer m_failure;
    short m_nFailureEvents = 0;
    std::size_t m_nReadLow = kMsNoReadWatermark;
    std::size_t m_nReportFrom = 0;
    std::size_t m_nReadHigh = 0;
    std::size_t m_nWriteLow = 0;
    MsTimeout m_readTimeout = kMsNoTimeout;
    std::int64_t m_nLastInputUs = 0;
    bool m_bConnecting = false;
    bool m_bReading = false;
};

} // namespace

std::unique_ptr<ClientMs> NewTcpClient(GroundMs* ground, MsSocket sock)
{
    auto client = std::make_unique<TcpClient>(ground);
    return client->Open(sock) ? std::move(client) : nullptr;
}

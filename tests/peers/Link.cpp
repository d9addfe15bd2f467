/*
 * Carries bytes between a socket and a peer's callbacks, with a queue for what cannot be written
 * yet. Read collects input and hands it to the reader message by message. Send writes directly or
 * queues, and Flush empties the queue when the transport has room, the connection comes up or the
 * timer fires. Close lets Flush finish the backlog, while errors and Abort lead straight to Drop,
 * where a link ends.
 */
#include "peers/Link.h"

#include "platform/Clock.h"

#include <event2/buffer.h>

namespace peers {
namespace {

constexpr std::size_t kReadAhead = 64 << 10;
constexpr std::size_t kWriteLow = 64 << 10;
constexpr std::size_t kWriteHigh = 256 << 10;
constexpr auto kRetryDelay = 1ms;

} // namespace

LinkPtr Link::Adopt(Site& site, std::string name, ClientMsPtr ms)
{
    auto link = std::make_shared<Link>(site, std::move(name), std::move(ms));
    // Attaching waits until the shared_ptr exists, because the callbacks use shared_from_this.
    link->Attach();
    ClientMsEnable(link->m_pMs.get(), kMsRead | kMsWrite);
    return link;
}

LinkPtr Link::Connect(Site& site, std::string name, Endpoint to)
{
    ClientMsPtr ms(ClientMsNewSSL(site.Ground(), -1, ClientMsTcp));
    if (!ms)
        throw std::runtime_error(name + " has no socket");
    auto link = std::make_shared<Link>(site, std::move(name), std::move(ms));
    link->m_bConnected = false;
    link->Attach();
    // Close on an unconnected link leaves the end to the timer, so the caller still has time to
    // set OnEnd after this returns.
    if (ClientMsConnect(link->m_pMs.get(), MsIPv4IntToStr(to.ip), to.port) != 0)
        link->Close();
    return link;
}

Link::Link(Site& site, std::string name, ClientMsPtr ms)
    : m_site(site), m_strName(std::move(name)), m_pMs(std::move(ms)), m_flushTimer(site.Ground(), [this] { Flush(); })
{
}

void Link::Attach()
{
    const auto onRead = [](ClientMs*, void* self) { static_cast<Link*>(self)->Read(); };
    const auto onWrite = [](ClientMs*, void* self) { static_cast<Link*>(self)->Flush(); };
    const auto onEvent = [](ClientMs*, short events, void* self) {
        auto* link = static_cast<Link*>(self);
        if (events != kMsEventConnected)
            return link->Drop();
        link->m_bConnected = true;
        link->Flush();
    };
    ClientMsSetCb(m_pMs.get(), onRead, onWrite, onEvent, this);
    ClientMsSetWatermark(m_pMs.get(), kMsRead, 1, kReadAhead);
    ClientMsSetWatermark(m_pMs.get(), kMsWrite, kWriteLow, kWriteHigh);
}

void Link::OnBytes(Reader reader)
{
    // Setting a reader does not parse what is already in m_input; that waits for the next arrival.
    m_pReader = std::make_shared<Reader>(std::move(reader));
}

void Link::Read()
{
    const LinkPtr self = shared_from_this();
    char buffer[kReadAhead];
    m_input.append(buffer, ClientMsRead(m_pMs.get(), buffer, sizeof buffer));

    std::size_t used = 0;
    try {
        while (IsOpen() && m_pReader && used < m_input.size()) {
            // Holds the running reader, which may install another through OnBytes. The next
            // message then goes to the new one.
            const auto reader = m_pReader;
            const std::size_t taken = (*reader)(std::string_view(m_input).substr(used));
            if (taken == 0)
                break;
            used += taken;
        }
    } catch (const std::exception& error) {
        m_site.Complain(m_strName + ": " + error.what());
        Drop();
    }
    // Keeps an incomplete message for next time: of 25 bytes with messages of 10, the last 5 stay.
    // After Close the rest is thrown away.
    m_input.erase(0, m_bClosing ? m_input.size() : used);
}

void Link::Send(std::string_view bytes)
{
    if (!IsOpen() || bytes.empty())
        return;
    // Bytes must not overtake those that already wait, even if the delay has been set back to 0
    // since.
    const bool mayGoNow = m_bConnected && m_waiting.empty() && m_delay == 0ms;
    if (mayGoNow && ClientMsWrite(m_pMs.get(), bytes.data(), bytes.size()) == 0)
        return;

    m_waiting.push_back({MonotonicMs() + m_delay.count(), std::string(bytes)});
    m_nWaitingBytes += bytes.size();
    if (!m_flushTimer.IsRunning())
        m_flushTimer.Start(std::max(m_delay, kRetryDelay));
}

void Link::SendAtOnce(std::string_view bytes)
{
    const MsSocket sock = IsOpen() ? ClientMsGetFd(m_pMs.get()) : 0;
    // Backlog also counts the transport's own buffer, which a direct write would overtake. If the
    // system takes 200 of 300 bytes, Send gets the other 100; an error counts as 0 taken.
    if (sock > 0 && m_bConnected && m_delay == 0ms && Backlog() == 0)
        bytes.remove_prefix(std::max(SendMs(sock, bytes.data(), bytes.size()), 0));
    Send(bytes);
}

void Link::Flush()
{
    const LinkPtr self = shared_from_this();
    while (m_bConnected && !m_waiting.empty() && m_waiting.front().dueMs <= MonotonicMs()) {
        const std::string& bytes = m_waiting.front().bytes;
        if (ClientMsWrite(m_pMs.get(), bytes.data(), bytes.size()) != 0)
            break;
        m_nWaitingBytes -= bytes.size();
        m_waiting.pop_front();
    }

    // A link that closes before it has connected gives up its waiting bytes.
    if (m_bClosing && (!m_bConnected || Backlog() == 0))
        return Drop();
    // Only the front entry sets the time, which keeps the order. The minimum delay covers entries
    // that are overdue because the transport refused them.
    if (!m_waiting.empty())
        m_flushTimer.Start(std::max(std::chrono::milliseconds(m_waiting.front().dueMs - MonotonicMs()), kRetryDelay));
    else if (m_bClosing)
        m_flushTimer.Start(kRetryDelay);

    // The copy survives a callback that replaces m_onRoom, and self survives one that lets go of
    // the link.
    if (const auto onRoom = m_onRoom)
        onRoom();
}

std::size_t Link::Backlog() const
{
    return m_pMs ? m_nWaitingBytes + evbuffer_get_length(ClientMsGetOutput(m_pMs.get())) : 0;
}

void Link::HoldReading(bool hold)
{
    if (!m_pMs || hold == std::exchange(m_bHeld, hold))
        return;
    if (hold)
        ClientMsHoldReading(m_pMs.get());
    else
        ClientMsEnable(m_pMs.get(), kMsRead);
}

void Link::Close()
{
    if (!m_pMs)
        return;
    m_bClosing = true;
    // With nothing left to send, OnEnd's callback runs inside this call.
    if (m_bConnected && Backlog() == 0)
        return Drop();
    m_flushTimer.Start(kRetryDelay);
}

void Link::Drop()
{
    const LinkPtr self = shared_from_this();
    // Reset first, so that the callback finds the link closed. The exchange below makes a second
    // Drop harmless.
    m_pMs.reset();
    m_flushTimer.Stop();
    if (const auto onEnd = std::exchange(m_onEnd, nullptr))
        onEnd();
}

void Link::Abort()
{
    // Lingering for 0 seconds makes the system reset a TCP connection on close. It must be set
    // before Drop closes the socket.
    const linger resetOnClose{1, 0};
    if (const MsSocket sock = m_pMs ? ClientMsGetFd(m_pMs.get()) : 0; sock > 0)
        setsockopt(sock, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&resetOnClose), sizeof resetOnClose);
    Drop();
}

} // namespace peers

// A peer's end of one TCP or reliable-UDP connection. It belongs to the site's loop. Any callback may drop the last
// reference to its link.
#pragma once

#include "peers/Site.h"
#include "runtime/ClientMs.h"
#include "runtime/LoopEvents.h"

#include <deque>

namespace peers {

class Link : public std::enable_shared_from_this<Link> {
public:
    /// Given what has arrived and was not used yet, returns how much of it one message took, or 0 to wait for more.
    /// What it throws becomes a complaint and drops the link.
    using Reader = std::function<std::size_t(std::string_view bytes)>;

    /// The name opens the link's complaints.
    static std::shared_ptr<Link> Adopt(Site& site, std::string name, ClientMsPtr ms);
    /// Bytes may be sent at once. A failure to connect ends the link like any other.
    static std::shared_ptr<Link> Connect(Site& site, std::string name, Endpoint to);

    Link(Site& site, std::string name, ClientMsPtr ms);

    void OnBytes(Reader reader);
    /// Runs once, however the link ends, unless it is simply destroyed.
    void OnEnd(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }
    /// Runs when the backlog has shrunk.
    void OnRoom(std::function<void()> onRoom) { m_onRoom = std::move(onRoom); }

    /// False from Close or the end on; what is sent then goes nowhere.
    bool IsOpen() const { return m_pMs && !m_bClosing; }
    void Send(std::string_view bytes);
    /// As Send, but what the system takes at once does not wait for the next loop pass, and does not call OnRoom.
    void SendAtOnce(std::string_view bytes);
    /// What is sent from now on waits this long first. The order is kept.
    void Delay(std::chrono::milliseconds delay) { m_delay = delay; }
    /// Bytes that the transport has not taken yet.
    std::size_t Backlog() const;
    void HoldReading(bool hold);

    /// Ends the link once the backlog has left.
    void Close();
    /// Ends the link now.
    void Drop();
    /// Ends the link now, so that a TCP peer sees an error in place of an end of file.
    void Abort();

private:
    struct Waiting {
        std::int64_t dueMs;
        std::string bytes;
    };

    void Attach();
    void Read();
    void Flush();

    Site& m_site;
    std::string m_strName;
    ClientMsPtr m_pMs;
    std::shared_ptr<Reader> m_pReader;
    std::function<void()> m_onEnd;
    std::function<void()> m_onRoom;
    std::string m_input;
    std::deque<Waiting> m_waiting;
    std::size_t m_nWaitingBytes = 0;
    std::chrono::milliseconds m_delay{0};
    Timer m_flushTimer;
    bool m_bConnected = true;
    bool m_bHeld = false;
    bool m_bClosing = false;
};

using LinkPtr = std::shared_ptr<Link>;

} // namespace peers

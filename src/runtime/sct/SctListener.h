// The listening side of the handshake: challenges each request with a cookie and accepts those that return it, which
// shows that the requester receives at the address it claims. Belongs to its port's Ground.
#pragma once

#include "runtime/LoopEvents.h"
#include "runtime/sct/Sct.h"
#include "runtime/sct/SctPacket.h"

#include <map>

class SctListener {
public:
    /// The sizes must be within their bounds.
    SctListener(SctPort& port, const SctServerParam& param);

    /// May end in the accept callback, which may destroy the listener.
    void SctPortListenProcess(const SctHandshake& request, Endpoint from);
    /// The connection that came of this handshake has been closed.
    void Forget(std::int32_t peerId) { m_pending.erase(peerId); }
    std::size_t PendingCount() const { return m_pending.size(); }

private:
    /// A handshake in progress. It outlasts the acceptance, which may have to be repeated.
    struct SctPending {
        SctPending(GroundMs* ground, std::function<void()> onExpiry) : expiry(ground, std::move(onExpiry)) {}

        SctHandshake answer;
        Endpoint peer;
        Timer expiry;
    };

    void Challenge(const SctHandshake& request, Endpoint from);
    void AcceptNewConnect(SctPending& pending, const SctHandshake& request);
    void Answer(const SctPending& pending, std::int32_t peerId) const;
    std::uint32_t SctCookie(Endpoint requester) const;

    SctPort& m_port;
    const SctServerParam m_param;
    std::array<char, 16> m_secret{};
    std::map<std::int32_t, SctPending> m_pending; ///< By the peer's identifier.
};

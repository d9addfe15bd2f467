// The requests that a link has sent and that wait for answers, each with its time-out. Belongs to its Ground.
#pragma once

#include "runtime/LoopEvents.h"
#include "signalling/ReqMsgRespCallback.h"

#include <map>
#include <optional>
#include <string>

/// How a request waits, and who hears the outcome.
struct AnswerWait {
    /// A one-shot request ends with its first answer; any other stays until it is cancelled or times out.
    bool oneShot;
    RequestTimeout timeout;
    /// Not owned.
    DvClient::ReqMsgRespCallback* callback;
};

/// The request number of a login id (0 on a local-network link) and a request id or sequence number.
constexpr std::uint64_t RequestKey(std::uint32_t loginId, std::int32_t number)
{
    return std::uint64_t{loginId} << 32 | static_cast<std::uint32_t>(number);
}

/// A callback may do anything to the table, and may destroy it.
class PendingRequests {
public:
    /// The destination, such as "to gateway", is for log lines.
    PendingRequests(GroundMs* ground, std::string destination)
        : m_pGround(ground), m_strDestination(std::move(destination))
    {
    }
    PendingRequests(const PendingRequests&) = delete;
    PendingRequests& operator=(const PendingRequests&) = delete;

    /// Files a request that was just sent. Returns the key, or 0 when that is 0 or taken.
    std::uint64_t Add(std::uint64_t key, int command, const AnswerWait& wait);

    bool Has(std::uint64_t key) const { return m_requests.count(key) != 0; }

    /// Hands an answer to its request's callback. False when no such request is pending.
    bool Answer(std::uint64_t key, int type, std::string_view payload);

    /// These two call nobody back. Cancel returns 0, or -1 when no such request is pending.
    int Cancel(std::uint64_t key);
    void Clear() { m_requests.clear(); }

private:
    struct Request {
        int command = 0;
        AnswerWait wait{};
        std::optional<Timer> timer;
    };

    void RequestTimeoutCb(std::uint64_t key);

    GroundMs* const m_pGround;
    const std::string m_strDestination;
    std::map<std::uint64_t, Request> m_requests;
};

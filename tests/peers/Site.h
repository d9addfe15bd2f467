// The place where simulated peers live: one loop thread, the peers on it, and what they found wrong with their clients.
//
// A peer is made and destroyed on the loop. Its public operations may be called from any thread, also from a script
// that runs on the loop, and have taken effect when they return.
#pragma once

#include "runtime/GroundMs.h"
#include "support/Inbox.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace peers {

constexpr std::uint32_t kLoopback = 0x7F000001;

class Site {
public:
    Site();
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    /// Makes Peer(site, args...) on the loop. It lives as long as the site; the last one added goes first.
    template <class Peer, class... Args>
    Peer& Add(Args&&... args)
    {
        Peer* added = nullptr;
        Run([&] {
            auto peer = std::make_shared<Peer>(*this, std::forward<Args>(args)...);
            added = peer.get();
            m_peers.push_back(std::move(peer));
        });
        return *added;
    }

    /// Runs the work on the loop and waits. What it throws is thrown here.
    void Run(const std::function<void()>& work) const;

    template <class Work>
    auto Ask(Work work) const
    {
        std::invoke_result_t<Work> result{};
        Run([&] { result = work(); });
        return result;
    }

    GroundMs* Ground() const { return m_pGround.get(); }

    /// Notes that a client broke the protocol, here and on standard error.
    void Complain(const std::string& what);
    /// Empty after any exchange with a correct client.
    std::vector<std::string> Complaints() const { return m_complaints.Items(); }

    /// Peers file what they receive in their inboxes. Long runs switch that off, so that memory stays level.
    void KeepRecords(bool keep) { m_bKeepRecords = keep; }

    template <class T>
    void Note(Inbox<T>& inbox, std::common_type_t<T> item) const
    {
        if (m_bKeepRecords)
            inbox.Push(std::move(item));
    }

private:
    GroundMsPtr m_pGround;
    std::vector<std::shared_ptr<void>> m_peers;
    Inbox<std::string> m_complaints;
    std::atomic<bool> m_bKeepRecords{true};
};

} // namespace peers

// A host that calls random exports, from its threads and from inside its callbacks, within what the header allows.
#pragma once

#include "peers/Device.h"
#include "stress/Dice.h"

#include <P2PQuorvaSdk/VantriProAccess.h>

#include <array>
#include <map>
#include <mutex>

class RandomHost {
public:
    static constexpr int kThreads = 6;

    RandomHost(std::vector<peers::DeviceOptions> devices, std::uint32_t seed);

    /// One action of the thread with that number.
    void Act(int thread, Dice& dice);

    /// Each counts those that have returned.
    std::uint64_t Calls() const { return m_nCalls; }
    std::uint64_t Callbacks() const { return m_nCallbacks; }

    /// Call just before and just after a skip of the clock that is longer than any bound: a call is judged only when
    /// no such skip was under way at its start, nor began before its end.
    void NoteLongSkip() { m_nLongSkips.fetch_add(1); }

    /// The longest that each method has blocked, in the library's clock, among the calls that no long skip crossed.
    std::map<std::string, std::int64_t> LongestBlocks() const;

private:
    using Access = netaccess_p2pquorvasdk::VantriProAccess;

    /// What a stream's pUser points to. A thread frees its own as soon as its stop has returned, so a callback that is
    /// late, or was not waited for, touches freed memory.
    struct User {
        RandomHost* host;
        ~User() { *static_cast<RandomHost* volatile*>(&host) = nullptr; }
    };

    /// Only its thread starts streams on it. Anybody may control and stop them.
    struct OwnedWindow {
        Access access;
        std::unique_ptr<User> user;
    };

    /// A call, and the longest block that the header states for it.
    struct Bounded {
        const char* name;
        std::int64_t boundMs;
        std::function<int()> call;
    };

    template <class Record>
    static int OnCallback(Record* record, void* user);

    /// Makes the call, and aborts when it blocks for longer than its bound.
    void Time(const Bounded& bounded);

    Access& AnyWindow(Dice& dice);
    __tagNewP2PPlayParam AnyRecord(Dice& dice, User& user) const;
    void CallAnything(Dice& dice);
    void Start(Access& access, User& user, Dice& dice);
    void Control(Access& access, Dice& dice);
    void Ask(Dice& dice);

    const std::vector<peers::DeviceOptions> m_devices;
    std::array<std::array<OwnedWindow, 2>, kThreads> m_owned;
    std::array<Access, 4> m_shared;
    User m_lastingUser{this};
    std::atomic<std::uint32_t> m_nNextSeed;
    std::atomic<std::uint64_t> m_nCalls{0};
    std::atomic<std::uint64_t> m_nCallbacks{0};
    std::atomic<std::uint64_t> m_nLongSkips{0}; ///< Odd while a long skip is under way.
    mutable std::mutex m_blocksMutex;
    std::map<std::string, std::int64_t> m_longestBlocks;
};

// Gets a command to its device exactly once, or says that it could not.
//
// The core turns a command for a device without a session into the build of one, and reports success. So no real
// command is handed to it unless the session is known to be built. That knowledge belongs to "ClientCore", where the
// events that change it arrive, and the check and the send are one step there. Waiting is done by the calling thread.
#pragma once

#include "core/DvClientSdkInterface.h"
#include "platform/Condition.h"
#include "sdk/HostRecords.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace netaccess_p2pquorvasdk {

constexpr std::chrono::milliseconds kRetryInterval{1000};

/// How long a blocking call may take, counted from its start: the waits for a login and for a session end within the
/// limit. A call that insists makes a refused attempt again on each beat of kRetryInterval counted from its first
/// refused try, up to `tries` attempts in all, while the beat is not past the limit; so its last try may begin at the
/// limit itself, or as much later as the first try began after the call, by 100 ms at most. One that does not insist
/// gives up at the first refusal and waits for a login only while one is under way.
struct Patience {
    std::chrono::milliseconds limit;
    bool insist = false;
    int tries = 1;
};

/// The limit of a call that connects: a login under way and a session being built get this long.
constexpr std::chrono::milliseconds kConnectLimit{15000};
constexpr Patience kTryOnce{kConnectLimit, false};
/// Fifteen tries, a second apart.
constexpr Patience kInsist{kConnectLimit, true, 15};

class CommandSender {
public:
    /// Runs on "ClientCore" while the device's session is built. Returns 0 when it is done, -1 to be tried again.
    using Attempt = std::function<int()>;

    explicit CommandSender(DvClient::DvClientSdkInterface& sdk) : m_sdk(sdk) {}

    // Any thread

    DvClient::DvClientSdkInterface& Core() const { return m_sdk; }

    /// Sends the command if the device has a session. Never starts a build and never waits for one.
    int SendNow(const std::string& deviceId, const std::string& command);

    /// Sees to the device's session and makes the attempt. Returns 0, -1, or the code of a build that failed, by
    /// `startedMs` plus the patience's limit, and later only by the time that "ClientCore" takes to run an attempt
    /// begun by then (see Patience). Gives up when `stop` is set (call Wake after setting it), and on "ClientCore"
    /// where it would have to wait. A refused attempt is made again on the next beat, whatever happens meanwhile but a
    /// stop: what other devices report says nothing about this one.
    int Deliver(const PlayParam& device, Patience patience, const Attempt& attempt,
                const std::atomic<bool>* stop = nullptr, std::int64_t startedMs = MonotonicMs());

    /// Waits one retry interval, off "ClientCore". False when closed before or meanwhile.
    bool PauseBeforeRetry();

    /// Ends the waits of every Deliver, so that those whose stop is set give up.
    void Wake();

    /// Makes every Deliver fail, now and from now on.
    void Close();

    /// Whether a login is under way or done, and so worth waiting for: from its start on, since the core tries again
    /// after each failure for as long as it runs.
    void SetLoginExpected(bool expected) { m_bLoginExpected = expected; }

    // "ClientCore"

    /// Each ends the waits that it concerns: any login for those that found none, a device's session for those that
    /// wait for its build.
    void OnLogin(int code);
    void OnSessionStatus(const std::string& deviceId, int code);

    /// False when the device has no session.
    bool DeleteSession(const std::string& deviceId);

    /// Whether the device's session is built, so that a command reaches it. What lived in an earlier session has
    /// ended with that one.
    bool IsBuilt(const std::string& deviceId) const;

private:
    /// One session, from the start of its build on.
    struct Build {
        std::string command; ///< It names the account.
        std::optional<int> code;
    };

    /// What one visit to "ClientCore" found.
    struct Progress {
        enum { Done, Abandoned, Refused, Building, Offline } state = Abandoned;
        std::shared_ptr<Build> build;
        std::uint64_t logins = 0;
    };

    Progress Advance(const std::string& deviceId, const std::string& buildCommand, const Attempt& attempt);
    std::shared_ptr<Build> StartBuild(const std::string& deviceId, const std::string& command);
    void EndBuild(Build& build, int code);

    DvClient::DvClientSdkInterface& m_sdk;
    std::map<std::string, std::shared_ptr<Build>> m_mapSession; ///< Being built, or built (code 0).
    std::atomic<bool> m_bClosed{false};
    std::atomic<bool> m_bLoginExpected{false};

    // "ClientCore" writes m_nLogins and each Build under this lock, and other threads read them under it.
    std::mutex m_mutex;
    Condition m_changed;
    std::uint64_t m_nLogins = 0; ///< "login" events so far, whatever their code.
};

} // namespace netaccess_p2pquorvasdk

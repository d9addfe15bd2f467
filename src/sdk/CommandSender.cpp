#include "sdk/CommandSender.h"

#include "sdk/CommandTexts.h"

#include <algorithm>

namespace netaccess_p2pquorvasdk {

namespace {

constexpr std::int64_t kRetryMs = kRetryInterval.count();
constexpr std::int64_t kFirstTryGraceMs = 100;

/// The end of a build that got no answer of its own, because the gateway link or the session was taken away.
constexpr int kVanished = -1;

} // namespace

int CommandSender::SendNow(const std::string& deviceId, const std::string& command)
{
    int result = -1;
    m_sdk.RunOnCore([&] {
        if (IsBuilt(deviceId))
            result = m_sdk.SendCommandByCloud(deviceId.c_str(), command.c_str());
    });
    return result;
}

int CommandSender::Deliver(const PlayParam& device, Patience patience, const Attempt& attempt,
                           const std::atomic<bool>* stop, std::int64_t startedMs)
{
    const std::string deviceId(TextOf(device.szDeviceId));
    const std::string buildCommand = Commands::BuildSession(device);
    const auto abandoned = [&] { return m_bClosed || (stop && *stop); };
    // One limit for the whole call, so that waiting for the session leaves the tries less time, not more.
    const std::int64_t deadline = startedMs + patience.limit.count();
    // Refused tries keep the beat of the first, so a try that a busy thread makes late does not push the rest back
    // until the last no longer fits in the limit.
    std::optional<std::int64_t> firstRefused;
    int refused = 0;

    for (;;) {
        const std::int64_t tried = MonotonicMs();
        Progress progress;
        m_sdk.RunOnCore([&] {
            if (!abandoned())
                progress = Advance(deviceId, buildCommand, attempt);
        });
        if (progress.state == Progress::Done)
            return 0;
        if (progress.state == Progress::Abandoned || m_sdk.IsCoreThread())
            return -1;

        const std::int64_t now = MonotonicMs();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (progress.state == Progress::Refused) {
            if (!patience.insist)
                return -1;
            if (!firstRefused)
                firstRefused = tried;
            // The first beat still to come: one try a beat, however late the last one was.
            const std::int64_t next = *firstRefused + ((now - *firstRefused) / kRetryMs + 1) * kRetryMs;
            // The first try's own visit to "ClientCore" does not cost the beat at the limit.
            const std::int64_t lastBeat = deadline + std::min(*firstRefused - startedMs, kFirstTryGraceMs);
            if (++refused >= patience.tries || next > lastBeat)
                return -1;
            // Whatever happens meanwhile, only a stop cuts the wait short.
            m_changed.WaitUntil(lock, next, abandoned);
            continue;
        }
        if (progress.state == Progress::Offline) {
            if (now >= deadline || !(patience.insist || m_bLoginExpected))
                return -1;
            // Only a login makes a build possible.
            m_changed.WaitUntil(lock, std::min(deadline, now + kRetryMs),
                                [&] { return abandoned() || m_nLogins != progress.logins; });
            continue;
        }
        const Build& build = *progress.build;
        m_changed.WaitUntil(lock, deadline, [&] { return abandoned() || build.code; });
        if (!build.code)
            return -1;
        // The refusal of another account says nothing about this one.
        if (*build.code != 0 && *build.code != kVanished && build.command == buildCommand)
            return *build.code;
    }
}

bool CommandSender::PauseBeforeRetry()
{
    if (m_sdk.IsCoreThread())
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_changed.WaitFor(lock, kRetryInterval, [this] { return m_bClosed.load(); });
}

void CommandSender::Wake()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.NotifyAll();
}

void CommandSender::Close()
{
    m_bClosed = true;
    Wake();
}

/// A failed login is tried again until one succeeds, so it stays under way.
void CommandSender::OnLogin(int code)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nLogins;
        m_changed.NotifyAll();
    }
    if (code == 0)
        return;
    // The core drops every session with the gateway link, and says nothing more about them.
    for (const auto& session : m_mapSession)
        EndBuild(*session.second, kVanished);
    m_mapSession.clear();
}

void CommandSender::OnSessionStatus(const std::string& deviceId, int code)
{
    const auto session = m_mapSession.find(deviceId);
    if (session == m_mapSession.end())
        return;
    EndBuild(*session->second, code);
    if (code != 0)
        m_mapSession.erase(session);
}

bool CommandSender::DeleteSession(const std::string& deviceId)
{
    if (m_sdk.DeleteCloudSession(deviceId.c_str()) != 0)
        return false;
    OnSessionStatus(deviceId, kVanished);
    return true;
}

bool CommandSender::IsBuilt(const std::string& deviceId) const
{
    const auto session = m_mapSession.find(deviceId);
    return session != m_mapSession.end() && session->second->code == 0;
}

CommandSender::Progress CommandSender::Advance(const std::string& deviceId, const std::string& buildCommand,
                                               const Attempt& attempt)
{
    Progress progress;
    progress.logins = m_nLogins;
    if (IsBuilt(deviceId)) {
        progress.state = attempt() == 0 ? Progress::Done : Progress::Refused;
    } else {
        progress.build = StartBuild(deviceId, buildCommand);
        progress.state = progress.build ? Progress::Building : Progress::Offline;
    }
    return progress;
}

std::shared_ptr<CommandSender::Build> CommandSender::StartBuild(const std::string& deviceId, const std::string& command)
{
    if (const auto session = m_mapSession.find(deviceId); session != m_mapSession.end())
        return session->second;

    const auto start = [&] { return m_sdk.SendCommandByCloud(deviceId.c_str(), command.c_str()) == 0; };
    // A session that is not in the table and will not start a build is of no use, and would stay for good.
    if (!start() && !(DeleteSession(deviceId) && start()))
        return nullptr;
    return m_mapSession[deviceId] = std::make_shared<Build>(Build{command, std::nullopt});
}

void CommandSender::EndBuild(Build& build, int code)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!build.code)
        build.code = code;
    m_changed.NotifyAll();
}

} // namespace netaccess_p2pquorvasdk

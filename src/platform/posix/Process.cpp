#include "platform/Process.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

std::uint32_t CurrentThreadNumber()
{
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

void PrepareLibraryThread()
{
    // libevent writes to its sockets without MSG_NOSIGNAL. The signal goes to the writing thread, stays pending
    // there and vanishes with it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

std::tm LocalTime(std::int64_t seconds)
{
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

std::int32_t LocalUtcOffset(std::int64_t seconds)
{
    return static_cast<std::int32_t>(LocalTime(seconds).tm_gmtoff);
}

std::string HostsFilePath()
{
    return "/etc/hosts";
}

std::optional<std::string> EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

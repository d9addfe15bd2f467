/*
 * Uses Linux namespaces for the private network, /proc for counting resources, and fork with exec
 * for child programs.
 */
#include "support/Process.h"

#include "support/Isolation.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::size_t CountEntries(const char* directory)
{
    // For /proc/self/fd this includes the iterator's own descriptor. It is there in each count, so
    // comparisons still hold.
    const std::filesystem::directory_iterator entries(directory);
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

/// Someone who is not root gets the rights to a network by being root in a user namespace.
bool UnshareAsUser()
{
    // Read before unshare, after which the ids are unmapped and would read as the overflow id.
    const uid_t user = geteuid();
    const gid_t group = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    // The kernel lets an unprivileged process write gid_map only once setgroups is denied.
    std::ofstream("/proc/self/setgroups") << "deny";
    // Maps root inside to one user outside: for user 1000 the line is "0 1000 1".
    std::ofstream("/proc/self/uid_map") << "0 " + std::to_string(user) + " 1";
    std::ofstream("/proc/self/gid_map") << "0 " + std::to_string(group) + " 1";
    return true;
}

} // namespace

bool EnterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0 && !UnshareAsUser()) {
        std::perror("Cannot make a network namespace");
        std::fputs("Run as root, or allow user namespaces: sysctl kernel.unprivileged_userns_clone=1\n", stderr);
        return false;
    }
    // The ip program may be in an sbin directory, which an ordinary user's path can lack.
    const char* path = std::getenv("PATH");
    SetEnv("PATH", std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin");
    // Without the route a broadcast has nowhere to go.
    return std::system("ip link set lo up && ip route add default dev lo src 127.0.0.1") == 0;
}

void SetEnv(const char* name, const std::string& value)
{
    setenv(name, value.c_str(), 1);
}

bool UnderWine()
{
    return false;
}

ProcessResources CountResources()
{
    return {CountEntries("/proc/self/task"), CountEntries("/proc/self/fd")};
}

ChildProcess::ChildProcess(const std::vector<std::string>& command)
{
    // Built before the fork, so that the child need not allocate: another thread might have held
    // the heap's lock. The pointers borrow from the command.
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execvp(arguments[0], arguments.data());
        std::perror(arguments[0]);
        // Unlike exit, this neither runs the parent's exit handlers nor flushes its copied
        // buffers.
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    // A failed fork leaves -1, and kill would take that as every process it may signal.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

#include "support/NameServer.h"

#include "support/Loopback.h"
#include "support/Time.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr std::uint16_t kNameServerPort = 53;
constexpr const char* kConfiguration = "/etc/resolv.conf";

/// Puts an empty file over the configuration, for this process alone.
bool MountOwnConfiguration()
{
    const auto file = std::filesystem::temp_directory_path() / ("resolv-" + std::to_string(getpid()));
    // The order matters. Mounts are made private before the bind, since a shared mount would pass
    // it on to the namespace the process came from.
    const bool mounted = std::ofstream(file) && unshare(CLONE_NEWNS) == 0 &&
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount(file.c_str(), kConfiguration, nullptr, MS_BIND, nullptr) == 0;
    // The bind mount holds the file itself, so its name can go.
    std::filesystem::remove(file);
    return mounted;
}

std::vector<std::string> ServerCommand(const std::vector<std::string>& records)
{
    std::vector<std::string> command{"dnsmasq",    "--no-daemon",    "--conf-file=/dev/null",      "--no-resolv",
                                     "--no-hosts", "--local=/test/", "--listen-address=127.0.0.1", "--bind-interfaces"};
    for (const std::string& record : records)
        command.push_back("--host-record=" + record);
    return command;
}

/// The server opens its TCP port after its UDP port.
bool IsListening()
{
    // A new socket for each attempt, as one whose connect failed cannot portably be used again.
    const UniqueSocket sock(TCPOpen());
    const NativeAddress server({kLoopback, kNameServerPort});
    return connect(sock.Get(), server.Get(), static_cast<socklen_t>(server.Length())) == 0;
}

} // namespace

void UseResolverConfiguration(const std::string& text)
{
    // Mounted at the first call only. Later calls rewrite the same file, and a failure is
    // remembered.
    static const bool bOwnFile = MountOwnConfiguration();
    if (!bOwnFile)
        throw std::runtime_error("cannot replace the resolver configuration");
    std::ofstream(kConfiguration) << text;
}

NameServer::NameServer(const std::vector<std::string>& records) : m_server(ServerCommand(records))
{
    // When this throws, m_server is already built, so its destructor still kills the child.
    if (!WaitFor(IsListening))
        throw std::runtime_error("dnsmasq did not start");
}

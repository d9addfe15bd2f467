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
    const UniqueSocket sock(TCPOpen());
    const NativeAddress server({kLoopback, kNameServerPort});
    return connect(sock.Get(), server.Get(), static_cast<socklen_t>(server.Length())) == 0;
}

} // namespace

void UseResolverConfiguration(const std::string& text)
{
    const auto file = std::filesystem::temp_directory_path() / ("resolv-" + std::to_string(getpid()));
    std::ofstream(file) << text;
    const bool mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount(file.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    std::filesystem::remove(file);
    if (!mounted)
        throw std::runtime_error("cannot replace the resolver configuration");
}

NameServer::NameServer(const std::vector<std::string>& records) : m_server(ServerCommand(records))
{
    if (!WaitFor(IsListening))
        throw std::runtime_error("dnsmasq did not start");
}

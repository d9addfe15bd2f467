#include "lab/NetworkSpace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {

int OpenCurrentSpace()
{
    return open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

} // namespace

NetworkSpace::Visit::Visit(const NetworkSpace& space) : m_home(OpenCurrentSpace())
{
    if (setns(space.m_descriptor, CLONE_NEWNET) != 0)
        throw std::runtime_error("cannot enter a network namespace");
}

NetworkSpace::Visit::~Visit()
{
    setns(m_home, CLONE_NEWNET);
    close(m_home);
}

NetworkSpace::NetworkSpace() : m_descriptor(OpenCurrentSpace())
{
    const Visit wayBack(*this);
    if (unshare(CLONE_NEWNET) != 0)
        throw std::runtime_error("cannot make a network namespace");
    close(m_descriptor);
    m_descriptor = OpenCurrentSpace();
}

NetworkSpace::~NetworkSpace()
{
    close(m_descriptor);
}

void NetworkSpace::Run(const std::string& script) const
{
    const Visit visit(*this);
    if (std::system(("set -e\n" + script).c_str()) != 0)
        throw std::runtime_error("failed: " + script);
}

std::string NetworkSpace::Path() const
{
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(m_descriptor);
}

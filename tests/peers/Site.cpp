#include "peers/Site.h"

#include "platform/Socket.h"

#include <cstdio>

namespace peers {

Site::Site()
{
    SocketLibraryStart();
    m_pGround.reset(GroundMsInit("Peers"));
    if (!m_pGround)
        throw std::runtime_error("the peers' loop did not start");
}

Site::~Site()
{
    GroundMsRun(Ground(), [&] {
        while (!m_peers.empty())
            m_peers.pop_back();
    });
    m_pGround.reset();
    SocketLibraryStop();
}

void Site::Run(const std::function<void()>& work) const
{
    std::exception_ptr thrown;
    GroundMsRun(Ground(), [&] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    if (thrown)
        std::rethrow_exception(thrown);
}

void Site::Complain(const std::string& what)
{
    std::fprintf(stderr, "peers: %s\n", what.c_str());
    m_complaints.Push(what);
}

} // namespace peers

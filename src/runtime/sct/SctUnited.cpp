#include "runtime/sct/SctUnited.h"

#include "platform/Log.h"
#include "platform/Random.h"
#include "runtime/MsMutex.h"
#include "runtime/containers/RBTree.h"
#include "runtime/sct/SctPort.h"

#include <deque>
#include <map>
#include <set>
#include <vector>

namespace {

/// A stray packet of a finished connection must not find a new one. Remembering every identifier for that would let
/// anybody who can complete handshakes fill the memory.
constexpr std::size_t kRetiredIdsKept = 4096;

struct SctUnited {
    struct Port {
        std::weak_ptr<SctPort> port;
        const SctPort* identity = nullptr;
        GroundMs* ground = nullptr;
        bool adopted = false;
    };

    RBTreeU64<Port> ports;
    std::set<std::int32_t> usedIds;
    std::deque<std::int32_t> retiredIds;
    SctHook hook;
};

MsMutex g_mutex;
/// Owned, but not by an object whose destructor would run while loops may still be using it.
SctUnited* g_pUnited = nullptr;

/// With the lock held.
SctUnited& United()
{
    if (!g_pUnited)
        g_pUnited = std::make_unique<SctUnited>().release();
    return *g_pUnited;
}

/// Orders by port number. Sockets bound to different addresses can have the same one.
std::uint64_t KeyOf(Endpoint local)
{
    return std::uint64_t{local.port} << 32 | local.ip;
}

/// Port 0 for no socket and for one that is not bound.
Endpoint LocalAddress(MsSocket sock)
{
    Endpoint local;
    return sock > 0 && GetSockLocalAddr(sock, local) == 0 ? local : Endpoint{};
}

std::shared_ptr<SctPort> HighestPortOf(const GroundMs* ground)
{
    std::shared_ptr<SctPort> highest;
    RBTreeWalk(United().ports, [&](std::uint64_t, const SctUnited::Port& entry) {
        if (entry.ground == ground)
            highest = entry.port.lock();
        return 0;
    });
    return highest;
}

} // namespace

int SctUnitedInit(SctUnitedRecvCb hook, void* user)
{
    const MsMutexLock lock(g_mutex);
    United().hook = {hook, user};
    return 0;
}

int SctUnitedCleanup()
{
    const MsMutexLock lock(g_mutex);
    if (!g_pUnited) {
        RUNTIME_LOG("not in use");
        return -1;
    }
    std::vector<std::uint64_t> keys;
    std::map<GroundMs*, std::vector<std::weak_ptr<SctPort>>> portsOfGround;
    RBTreeWalk(g_pUnited->ports, [&](std::uint64_t key, const SctUnited::Port& entry) {
        if (!entry.adopted) {
            keys.push_back(key);
            portsOfGround[entry.ground].push_back(entry.port);
        }
        return 0;
    });
    for (const std::uint64_t key : keys)
        RBTreeDelete(g_pUnited->ports, key);
    g_pUnited->hook = {};
    if (RBTreeSize(g_pUnited->ports) == 0)
        std::unique_ptr<SctUnited>(std::exchange(g_pUnited, nullptr)).reset();

    // These Grounds cannot end meanwhile: releasing their ports takes the lock.
    for (auto& [ground, ports] : portsOfGround) {
        GroundMsPost(ground, [doomed = std::move(ports)] {
            for (const std::weak_ptr<SctPort>& weak : doomed) {
                if (const std::shared_ptr<SctPort> port = weak.lock())
                    port->SctPortRelease();
            }
        });
    }
    return 0;
}

int SctAdoptPort(MsSocket udpSock, SctUnitedRecvCb hook, void* user)
{
    const MsMutexLock lock(g_mutex);
    auto* node = RBTreeFind(United().ports, KeyOf(LocalAddress(udpSock)));
    if (!node || !GroundMsIsLoopThread(node->value.ground))
        return -1;
    node->value.adopted = true;
    node->value.port.lock()->SetOwnHook({hook, user});
    return 0;
}

SctHook SctUnitedGetHook()
{
    const MsMutexLock lock(g_mutex);
    return g_pUnited ? g_pUnited->hook : SctHook{};
}

std::shared_ptr<SctPort> SctUnitedNewConnect(GroundMs* ground, MsSocket udpSock)
{
    const MsMutexLock lock(g_mutex);
    if (LocalAddress(udpSock).port == 0) {
        if (std::shared_ptr<SctPort> shared = HighestPortOf(ground)) {
            // The socket is ours now, and is not needed.
            UniqueSocket(udpSock).Reset();
            return shared;
        }
        if (udpSock <= 0 || !BindSockPort(udpSock, 0))
            return nullptr;
    }
    return SctUnitedNewListen(ground, udpSock);
}

std::shared_ptr<SctPort> SctUnitedNewListen(GroundMs* ground, MsSocket udpSock)
{
    const Endpoint local = LocalAddress(udpSock);
    if (local.port == 0)
        return nullptr;
    const MsMutexLock lock(g_mutex);
    if (const auto* node = RBTreeFind(United().ports, KeyOf(local)))
        return node->value.ground == ground ? node->value.port.lock() : nullptr;

    std::shared_ptr<SctPort> port = SctPort::Create(ground, udpSock, local);
    RBTreeInsert(United().ports, KeyOf(local), {port, port.get(), ground});
    RUNTIME_LOG("Insert port %p %d", static_cast<void*>(port.get()), local.port);
    return port;
}

void SctUnitedRemovePort(const SctPort& port)
{
    const MsMutexLock lock(g_mutex);
    const std::uint64_t key = KeyOf(port.Local());
    const auto* node = g_pUnited ? RBTreeFind(g_pUnited->ports, key) : nullptr;
    if (node && node->value.identity == &port)
        RBTreeDelete(g_pUnited->ports, key);
}

std::int32_t GenerateSockId()
{
    const MsMutexLock lock(g_mutex);
    for (;;) {
        const auto id = static_cast<std::int32_t>(RandomU32() >> 1);
        if (id > 0 && United().usedIds.insert(id).second)
            return id;
    }
}

void RetireSockId(std::int32_t id)
{
    const MsMutexLock lock(g_mutex);
    if (!g_pUnited)
        return;
    std::deque<std::int32_t>& retired = g_pUnited->retiredIds;
    retired.push_back(id);
    if (retired.size() > kRetiredIdsKept) {
        g_pUnited->usedIds.erase(retired.front());
        retired.pop_front();
    }
}

/*
 * Runs an event loop on a thread of its own and lets other threads have functions executed there.
 * A caller writes a fixed-size message into one end of a socket pair; the loop collects it at the
 * other end, runs the target and, for a call, sends a reply back the same way. Starting ends with
 * an empty call, answered only after the start function has run. Stopping is itself a call that
 * drains the socket and breaks the loop, after which the thread is joined.
 */
#include "runtime/GroundMs.h"

#include "platform/Clock.h"
#include "platform/Guarded.h"
#include "platform/LibraryThread.h"
#include "runtime/LoopEvents.h"
#include "runtime/TimerSet.h"

#include <event2/event.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr std::size_t kMaxNameLength = 15;
constexpr std::chrono::milliseconds kBrokenPipePause{200};

/// One call, written and read as a unit. A post has a postTarget and gets no reply.
struct GroundMsMsg {
    GroundMsCallFn callTarget = nullptr;
    GroundMsAsynFn postTarget = nullptr;
    GroundMsArg arg;
};

using Closure = std::function<void()>;

} // namespace

struct GroundMs {
    std::string name;
    void* data = nullptr;
    int value = 0;

    UniqueSocket loopSide;
    UniqueSocket callerSide;
    Owned<event_base, event_base_free> base;
    Owned<SSL_CTX, SSL_CTX_free> sslContext;
    LibraryThread thread;
    std::atomic<std::thread::id> threadId{};

    /// Held from a call's write to its reply, so that each reply reaches the caller who asked.
    std::mutex callLock;
    /// Held for one write alone, so that a post never waits for somebody's round trip.
    std::mutex writeLock;

    // The rest belongs to the loop thread.
    char incoming[sizeof(GroundMsMsg)] = {};
    std::size_t incomingLength = 0;
    TimerSet timers;
    std::deque<Closure> deferred;
    Timer* pDeferTimer = nullptr;
    // Keyed by address, so that a listener can withdraw itself; the closures run in key order, not
    // in order of registration.
    std::map<const GroundExitListener*, Closure> exitListeners;
};

namespace {

template <class T>
T* WordAs(const GroundMsArg* arg, std::size_t index)
{
    return reinterpret_cast<T*>(arg->word[index]);
}

template <class T>
GroundMsArg ArgOf(T* pointer)
{
    return {{reinterpret_cast<std::uintptr_t>(pointer)}};
}

bool WriteMessage(GroundMs* ground, const GroundMsMsg& message)
{
    const std::lock_guard<std::mutex> lock(ground->writeLock);
    if (SendAll(ground->callerSide.Get(), &message, sizeof message))
        return true;
    RUNTIME_MARK();
    return false;
}

bool Post(GroundMs* ground, GroundMsAsynFn target, GroundMsArg arg)
{
    // On the loop thread a write to the blocking side could wait for a reader that is this very
    // thread. Run inline, the target overtakes messages still in the socket.
    if (!GroundMsIsLoopThread(ground))
        return WriteMessage(ground, {nullptr, target, arg});
    RunGuarded([&] { target(&arg); });
    return true;
}

/// Runs the next message if all of it has arrived. Returns what the read returned.
int GroundPairCtrl(GroundMs* ground)
{
    const MsSocket sock = ground->loopSide.Get();
    // Asks only for what the current message still lacks, so the next one stays in the socket. If
    // a message takes 48 bytes and 20 have come, this read asks for 28.
    const int received =
        RecvMs(sock, ground->incoming + ground->incomingLength, sizeof ground->incoming - ground->incomingLength);
    if (received <= 0)
        return received;
    ground->incomingLength += static_cast<std::size_t>(received);
    if (ground->incomingLength < sizeof ground->incoming)
        return received;

    GroundMsMsg message;
    std::memcpy(&message, ground->incoming, sizeof message);
    // Cleared before the target runs, because GroundMsExitLoop is such a target and reads further
    // messages into the same buffer. That is also why the message was copied out first.
    ground->incomingLength = 0;
    if (message.postTarget) {
        RunGuarded([&] { message.postTarget(&message.arg); });
    } else {
        // Sent even if the target threw, or the caller would wait on in RecvAll with callLock
        // held.
        GroundMsReply reply;
        RunGuarded([&] { message.callTarget(&message.arg, &reply); });
        // One reply at most is ever under way, so the socket has room for it.
        if (!SendAll(sock, &reply, sizeof reply))
            RUNTIME_LOG("%s: reply failed", ground->name.c_str());
    }
    return received;
}

void OnPairReadable(GroundMs* ground)
{
    // One message per event lets other events have their turn; libevent reports the socket again
    // while bytes remain.
    const int received = GroundPairCtrl(ground);
    if (received == 0 || (received < 0 && !SockWouldBlock())) {
        // Somebody else has closed our socket. It stays readable, so do not spin on it.
        RUNTIME_LOG("bug! %d", received);
        std::this_thread::sleep_for(kBrokenPipePause);
    }
}

void RunDeferred(GroundMs* ground)
{
    while (!ground->deferred.empty()) {
        const Closure work = std::move(ground->deferred.front());
        ground->deferred.pop_front();
        RunGuarded(work);
    }
}

// Runs as the target of the call from GroundMsDestroy, inside an outer GroundPairCtrl. Breaking
// the loop only takes effect once that callback returns, so the reply still goes out.
void GroundMsExitLoop(GroundMs* ground, GroundMsExitFn onExit)
{
    int received = 0;
    while ((received = GroundPairCtrl(ground)) > 0) {
    }
    if (ground->incomingLength > 0)
        RUNTIME_LOG("Warning! %d", static_cast<int>(ground->incomingLength));
    else if (received == 0 || !SockWouldBlock())
        RUNTIME_LOG("Warning! %d", received);
    RunDeferred(ground);
    if (onExit)
        RunGuarded([&] { onExit(ground->data, ground->value); });
    event_base_loopbreak(ground->base.get());
}

void GroundMainLoop(GroundMs* ground, GroundMsStartFn onStart)
{
    RUNTIME_LOG("%s Start!", ground->name.c_str());
    // The persistent event also keeps event_base_dispatch from returning for want of events.
    const ReadEvent pairEvent(ground, ground->loopSide.Get(), [ground] { OnPairReadable(ground); });
    Timer deferTimer(ground, [ground] { RunDeferred(ground); });
    ground->pDeferTimer = &deferTimer;

    std::atomic<bool> jumpPosted{false};
    const ClockJumpListener jumpListener([ground, &jumpPosted] {
        if (jumpPosted.exchange(true))
            return;
        GroundMsArg arg{{reinterpret_cast<std::uintptr_t>(ground), reinterpret_cast<std::uintptr_t>(&jumpPosted)}};
        // Clears the flag before rescheduling, so a jump that comes meanwhile posts again instead
        // of being lost.
        const auto reschedule = [](GroundMsArg* posted) {
            *WordAs<std::atomic<bool>>(posted, 1) = false;
            WordAs<GroundMs>(posted, 0)->timers.Reschedule();
        };
        GroundMsAsyn(ground, reschedule, &arg);
    });

    // Comes before the dispatch, so no message is served until onStart is done; GroundMsInit
    // relies on this order.
    if (onStart)
        RunGuarded([&] { onStart(ground, ground->data, ground->value); });
    event_base_dispatch(ground->base.get());
    RunDeferred(ground);
    // Taken out of the map before it runs, because the closure may destroy its own listener, as
    // DnsEventFreeBase does. The extracted node keeps the closure alive until it returns.
    while (!ground->exitListeners.empty())
        RunGuarded(ground->exitListeners.extract(ground->exitListeners.begin()).mapped());
    RUNTIME_LOG("End");
}

void GroundThread(GroundMs* ground, GroundMsStartFn onStart)
{
    ground->threadId = std::this_thread::get_id();
    RunGuarded([&] { GroundMainLoop(ground, onStart); });
    // Should the loop have ended of itself, callers now fail instead of waiting for ever.
    ground->loopSide.Reset();
}

/// libevent ends the process when it runs out of descriptors while it makes a base. That takes four; the rest are for
/// the loop's first sockets, and for what the host's threads open meanwhile.
bool HasDescriptorsToSpare()
{
    std::array<UniqueSocket, 16> spare;
    for (UniqueSocket& sock : spare) {
        sock.Reset(TCPOpen());
        if (!sock)
            return false;
    }
    return true;
}

// The base is made without locks, so other threads may not touch it once the loop runs, not even
// to break it. This is why shutdown travels as a call.
event_base* NewEventBase()
{
    const Owned<event_config, event_config_free> config(event_config_new());
    if (!config || !HasDescriptorsToSpare())
        return nullptr;
    // The reliable transport paces its packets in fractions of a millisecond.
    event_config_set_flag(config.get(), EVENT_BASE_FLAG_NOLOCK | EVENT_BASE_FLAG_PRECISE_TIMER |
                                            EVENT_BASE_FLAG_NO_CACHE_TIME | EVENT_BASE_FLAG_IGNORE_ENV);
    return event_base_new_with_config(config.get());
}

} // namespace

GroundMs* GroundMsInit(const char* name, void* data, int value, GroundMsStartFn onStart)
{
    auto ground = std::make_unique<GroundMs>();
    ground->name = std::string(name).substr(0, kMaxNameLength);
    ground->data = data;
    ground->value = value;

    const auto pair = OpenSockPair();
    if (!pair) {
        RUNTIME_LOG("%s", evutil_socket_error_to_string(EVUTIL_SOCKET_ERROR()));
        return nullptr;
    }
    ground->loopSide.Reset((*pair)[0]);
    ground->callerSide.Reset((*pair)[1]);
    // The loop must not block in a read, and the drain in GroundMsExitLoop ends only when a read
    // would block. The caller side does block, so that callers wait for their reply.
    SetSockNoBlock(ground->loopSide.Get());
    SetSockBlock(ground->callerSide.Get());

    ground->base.reset(NewEventBase());
    if (!ground->base) {
        RUNTIME_MARK();
        return nullptr;
    }
    bool started = false;
    if (!RunGuarded(
            [&] { started = ground->thread.Start([raw = ground.get(), onStart] { GroundThread(raw, onStart); }); }) ||
        !started)
        return nullptr;
    // Waits for the loop's first answer, which comes after onStart. If the loop has ended instead,
    // its closed socket makes this fail, and the thread must be joined before the Ground it uses
    // is freed.
    if (!GroundMsRun(ground.get(), [] {})) {
        RUNTIME_LOG("Error! %s does not answer", ground->name.c_str());
        ground->thread.Join();
        return nullptr;
    }
    return ground.release();
}

void GroundMsDestroy(GroundMs* ground, GroundMsExitFn onExit)
{
    if (!ground)
        return;
    // Frees the Ground at the end of this function, after the join, since the thread uses it to
    // its last step.
    const std::unique_ptr<GroundMs> owned(ground);
    GroundMsRun(ground, [&] { GroundMsExitLoop(ground, onExit); });
    ground->thread.Join();
}

int GroundMsCtrlNor(GroundMs* ground, GroundMsCallFn target, GroundMsArg* arg, GroundMsReply* reply)
{
    if (!ground) {
        RUNTIME_LOG("Thread not build! %d, %p", 0, static_cast<void*>(nullptr));
        return 0;
    }
    GroundMsArg noArg;
    GroundMsReply noReply;
    arg = arg ? arg : &noArg;
    reply = reply ? reply : &noReply;
    // Waiting for a reply here would block the only thread able to send it.
    if (GroundMsIsLoopThread(ground)) {
        *reply = {};
        RunGuarded([&] { target(arg, reply); });
        return 0;
    }

    const std::lock_guard<std::mutex> lock(ground->callLock);
    if (!WriteMessage(ground, {target, nullptr, *arg}))
        return 0;
    if (RecvAll(ground->callerSide.Get(), reply, sizeof *reply))
        return 1;
    RUNTIME_MARK();
    return 0;
}

int GroundMsAsyn(GroundMs* ground, GroundMsAsynFn target, GroundMsArg* arg)
{
    if (ground)
        Post(ground, target, arg ? *arg : GroundMsArg{});
    else
        RUNTIME_LOG("Thread not build! %d, %p", 0, static_cast<void*>(nullptr));
    return 0;
}

event_base* GroundMsGetBase(GroundMs* ground)
{
    return ground->base.get();
}

bool GroundMsIsLoopThread(const GroundMs* ground)
{
    return ground && ground->threadId.load() == std::this_thread::get_id();
}

int GroundMsSetSslCtx(GroundMs* ground, ssl_ctx_st* context)
{
    ground->sslContext.reset(context);
    return 1;
}

TimerSet& GroundMsTimers(GroundMs* ground)
{
    return ground->timers;
}

// Passes the closure by address, which works because the caller waits. The first reply word
// becomes 1 only after the closure returns, so a throw leaves 0. GroundMsCtrlNor's own result
// would not do, being 0 for a successful inline run.
bool GroundMsRun(GroundMs* ground, const Closure& work)
{
    GroundMsArg arg = ArgOf(&work);
    GroundMsReply reply;
    const auto run = [](GroundMsArg* given, GroundMsReply* done) {
        (*WordAs<const Closure>(given, 0))();
        done->word[0] = 1;
    };
    GroundMsCtrlNor(ground, run, &arg, &reply);
    return reply.word[0] == 1;
}

bool GroundMsPost(GroundMs* ground, Closure work)
{
    const auto run = [](GroundMsArg* given) { (*std::unique_ptr<Closure>(WordAs<Closure>(given, 0)))(); };
    // Once the message is on its way the closure is the loop's to free.
    Closure* posted = std::make_unique<Closure>(std::move(work)).release();
    if (ground && Post(ground, run, ArgOf(posted)))
        return true;
    delete posted;
    return false;
}

// For the loop thread only, as neither the queue nor the timer is locked. One firing of the timer
// empties the whole queue.
void GroundMsDefer(GroundMs* ground, Closure work)
{
    ground->deferred.push_back(std::move(work));
    ground->pDeferTimer->Trigger();
}

GroundExitListener::GroundExitListener(GroundMs* ground, Closure onExit) : m_pGround(ground)
{
    ground->exitListeners.emplace(this, std::move(onExit));
}

GroundExitListener::~GroundExitListener()
{
    m_pGround->exitListeners.erase(this);
}

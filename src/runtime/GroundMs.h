// A Ground is one named thread that runs one event base. Whatever is made on that base is touched only on that
// thread, creation and freeing included; other threads get there with a call or a post.
#pragma once

#include "runtime/Owned.h"

#include <cstdint>
#include <functional>
#include <type_traits>

struct event_base;
struct ssl_ctx_st;
struct GroundMs;

/// Four pointer-sized words, copied into the call. Their meaning is the target's.
struct GroundMsArg {
    std::uintptr_t word[4] = {};
};

/// Zeroed before the target runs. By convention {1, 0} means "done".
struct GroundMsReply {
    std::uint32_t word[4] = {};
};

using GroundMsCallFn = void (*)(GroundMsArg* arg, GroundMsReply* reply);
using GroundMsAsynFn = void (*)(GroundMsArg* arg);
using GroundMsStartFn = void (*)(GroundMs* ground, void* data, int value);
using GroundMsExitFn = void (*)(void* data, int value);

/// Starts a loop thread and returns once onStart has run on it. Null on failure.
GroundMs* GroundMsInit(const char* name, void* data = nullptr, int value = 0, GroundMsStartFn onStart = nullptr);

/// Runs what was posted so far and then onExit, ends the thread and frees the Ground.
/// Never from the Ground's own thread, and only once no other thread calls it any more.
void GroundMsDestroy(GroundMs* ground, GroundMsExitFn onExit = nullptr);

struct GroundMsDeleter {
    void operator()(GroundMs* ground) const { GroundMsDestroy(ground); }
};
using GroundMsPtr = std::unique_ptr<GroundMs, GroundMsDeleter>;

/// Runs the target on the loop and waits. Returns 1 when the reply came back; 0 on failure, and also on the loop's
/// own thread, where the target runs inline. Judge the outcome by the reply. Either block may be null.
int GroundMsCtrlNor(GroundMs* ground, GroundMsCallFn target, GroundMsArg* arg, GroundMsReply* reply);

/// Hands the target to the loop without waiting; on the loop's own thread it runs inline. Returns 0.
int GroundMsAsyn(GroundMs* ground, GroundMsAsynFn target, GroundMsArg* arg);

event_base* GroundMsGetBase(GroundMs* ground);
bool GroundMsIsLoopThread(const GroundMs* ground);

/// The Ground frees the context when it is destroyed. Returns 1.
int GroundMsSetSslCtx(GroundMs* ground, ssl_ctx_st* context);

/// GroundMsCtrlNor for a closure. False when it could not be run or threw.
bool GroundMsRun(GroundMs* ground, const std::function<void()>& work);

/// GroundMsRun for a closure with a result; gives onFailure when it could not be run or threw.
template <class Work, class Result = std::invoke_result_t<Work>>
Result GroundMsCall(GroundMs* ground, std::common_type_t<Result> onFailure, Work work)
{
    GroundMsRun(ground, [&] { onFailure = work(); });
    return onFailure;
}

/// GroundMsAsyn for a closure. False when the loop cannot be reached; the closure is then dropped without running.
bool GroundMsPost(GroundMs* ground, std::function<void()> work);

/// On the loop's own thread: runs the closure once the current callback has returned, or when the loop ends.
/// This is how an object that may be in the middle of a call is destroyed.
void GroundMsDefer(GroundMs* ground, std::function<void()> work);

/// Runs a closure on the loop's thread as the very last thing before the Ground ends, unless it has been destroyed by
/// then. For what outlives its user and still has events on the base. Made and destroyed on the loop's thread.
class GroundExitListener {
public:
    GroundExitListener(GroundMs* ground, std::function<void()> onExit);
    ~GroundExitListener();
    GroundExitListener(const GroundExitListener&) = delete;
    GroundExitListener& operator=(const GroundExitListener&) = delete;

private:
    GroundMs* m_pGround;
};

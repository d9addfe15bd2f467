#include "platform/ThreadLib.h"
#include "runtime/GroundMs.h"
#include "support/Process.h"
#include "support/ThreadStack.h"
#include "support/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

/// What a host's callback may use on a library thread, beyond what the library has used when it calls.
constexpr std::size_t kCallbackRoom = 128 << 10;
constexpr std::size_t kWineLeastStack = 1 << 20;

struct Measured {
    std::atomic<std::size_t> stackBytes{0};
    std::atomic<bool> touched{false};

    void Measure()
    {
        stackBytes = CurrentThreadStackBytes();
        TouchStack(kCallbackRoom);
        touched = true;
    }
};

class MeasuredTask : public ThreadLib::Thread {
public:
    ~MeasuredTask() override { DestroyThread(); }
    Measured measured;

protected:
    void RunOnce() override
    {
        measured.Measure();
        SetExit();
    }
};

} // namespace

TEST(LibraryThread, TasksAndEventLoopsHaveTheStatedStackWithRoomForACallback)
{
    MeasuredTask task;
    ASSERT_TRUE(task.CreateThread());
    ASSERT_TRUE(WaitFor([&] { return task.measured.touched.load(); }));

    Measured loop;
    GroundMs* ground = GroundMsInit("Measured");
    ASSERT_TRUE(ground);
    EXPECT_TRUE(GroundMsRun(ground, [&] { loop.Measure(); }));
    GroundMsDestroy(ground);

    // Wine gives no thread less than 1 MiB; other systems may round the size up to their own unit.
    const std::size_t asked = kLibraryThreadStackBytes + kSanitizerStackBytes;
    const std::size_t stated = UnderWine() ? std::max(asked, kWineLeastStack) : asked;
    for (const Measured* measured : {&task.measured, &loop}) {
        EXPECT_GE(measured->stackBytes, stated);
        EXPECT_LE(measured->stackBytes, stated + (64 << 10));
        EXPECT_TRUE(measured->touched);
    }
}

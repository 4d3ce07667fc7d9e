// Threads and the hand-off to the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/thread.h"
#include "tests/support/test_util.h"

namespace zq::platform {
namespace {

// Hands `calls` calls to the main thread, one after another.
class Counter : public Thread {
public:
    explicit Counter(int calls) : calls_(calls) { Start(); }
    ~Counter() override { StopAndWait(); }

    int ran = 0;                 // main thread only
    std::atomic<int> refused{0};
    std::atomic<bool> onMain{true};

protected:
    void Execute() override {
        for (int i = 0; i < calls_; ++i) {
            bool done = Synchronize([this] {
                ++ran;
                onMain = onMain && IsMainThread();
            });
            if (!done) ++refused;
        }
    }

private:
    int calls_;
};

TEST(ThreadTest, HandOffsRunOnTheMainThreadOneAtATimeWhileTheThreadWaits) {
    InitMainThread();
    Counter counter(50);
    while (!counter.Finished()) RunMainThreadCalls();
    EXPECT_EQ(counter.ran, 50);
    EXPECT_TRUE(counter.onMain);
}

TEST(ThreadTest, WaitingOnTheMainThreadKeepsHandOffsRunning) {
    InitMainThread();
    Counter counter(20);
    counter.WaitFor();  // would never end if nothing ran the calls
    EXPECT_EQ(counter.ran, 20);
}

TEST(ThreadTest, AStopRequestDropsTheWaitingHandOffAndEveryLaterOne) {
    InitMainThread();
    Counter counter(5);
    // The first call waits in the queue when the stop comes.
    test::WaitUntil([] { return WaitingMainThreadCalls() > 0; });
    ASSERT_EQ(WaitingMainThreadCalls(), 1u);
    counter.Terminate();
    counter.WaitFor();
    EXPECT_EQ(counter.ran, 0);
    EXPECT_EQ(counter.refused, 5);
    EXPECT_EQ(RunMainThreadCalls(), 0u);
}

}  // namespace
}  // namespace zq::platform

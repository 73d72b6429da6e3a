#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Application/COskelApplication.h"
#include "Application/COskelNSApplication.h"
#include "Dizi/NThread.h"
#include "System/Thread.h"
#include "Threads/COskelMallocated.h"
#include "Threads/MainThread.h"

namespace {

// Pumps the main thread's events until `done` or a generous bound.
void PumpUntil(const std::atomic<bool>& done) {
    for (int i = 0; i < 2000 && !done.load(); ++i) COskelApplication::RunEventLoopUntilTimeout(0.01);
}

struct CountingHook : COskelWaitForMainThreadFunction {
    std::atomic<int> calls{0};
    void OnIdle() override { ++calls; }
};

}  // namespace

TEST(MainThreadTest, SyncOnTheMainThreadRunsAtOnceWithoutAnEvent) {
    const std::size_t queued = COskelNSApplication::GetQueuedEventCount();
    int ran = 0;
    RunOnMainThreadSync([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(COskelNSApplication::GetQueuedEventCount(), queued);
}

TEST(MainThreadTest, SyncFromAnotherThreadRunsOnTheMainThreadAndWaits) {
    std::atomic<bool> returned{false};
    long ranOn = 0;
    bool ranBeforeReturn = false;
    std::thread worker([&] {
        RunOnMainThreadSync([&] { ranOn = platform::system::CurrentKernelThreadId(); });
        ranBeforeReturn = ranOn != 0;
        returned = true;
    });
    PumpUntil(returned);
    worker.join();
    EXPECT_EQ(ranOn, static_cast<long>(getpid()));
    EXPECT_TRUE(ranBeforeReturn);
}

TEST(MainThreadTest, WaitingThreadKeepsCallingTheIdleHook) {
    CountingHook hook;
    ASSERT_EQ(hook.Register(), nullptr);
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        RunOnMainThreadSync([] {});
        returned = true;
    });
    // The main thread answers only once the hook has been called many times.
    for (int i = 0; i < 5000 && hook.calls.load() < 100; ++i) NThread::Sleep(kNTimeMillisecond);
    EXPECT_GE(hook.calls.load(), 100);
    EXPECT_FALSE(returned.load());
    PumpUntil(returned);
    worker.join();
    EXPECT_EQ(hook.Unregister(), &hook);
}

TEST(MainThreadTest, HookRegistrationKeepsTheFirst) {
    CountingHook first, second;
    EXPECT_EQ(first.Register(), nullptr);
    EXPECT_EQ(second.Register(), &first);  // still the first
    COskelWaitForMainThreadFunction::RunIdleFunctions();
    EXPECT_EQ(first.calls.load(), 1);
    EXPECT_EQ(second.calls.load(), 0);
    EXPECT_EQ(second.Unregister(), &first);  // clears whichever is registered
    EXPECT_EQ(first.Unregister(), nullptr);
    COskelWaitForMainThreadFunction::RunIdleFunctions();  // none: nothing happens
    EXPECT_EQ(first.calls.load(), 1);
}

namespace {

// Counts the calls inside OnIdle process-wide, so that the count stays
// readable after the hook is destroyed, and writes its own field late in
// each call, where a destroyed hook would show.
std::atomic<int> gInsideIdle{0};

struct SlowHook : COskelWaitForMainThreadFunction {
    std::atomic<std::thread::id> unregisterOn{};  // that thread's call unregisters
    std::atomic<COskelWaitForMainThreadFunction*> unregistered{nullptr};
    std::atomic<int> calls{0};
    void OnIdle() override {
        ++gInsideIdle;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (unregisterOn.load() == std::this_thread::get_id()) unregistered = Unregister();
        ++calls;
        --gInsideIdle;
    }
};

}  // namespace

TEST(MainThreadTest, UnregisterWaitsForCallsOnOtherThreadsSoTheHookMayBeDestroyed) {
    std::atomic<int> returned{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            RunOnMainThreadSync([] {});
            ++returned;
        });
    int overlapped = 0;
    for (int round = 0; round < 200; ++round) {
        auto* hook = new SlowHook;
        ASSERT_EQ(hook->Register(), nullptr);
        while (gInsideIdle.load() == 0) std::this_thread::yield();
        overlapped += gInsideIdle.load() > 0;  // a call still runs as Unregister starts
        EXPECT_EQ(hook->Unregister(), hook);
        EXPECT_EQ(gInsideIdle.load(), 0) << "round " << round;
        delete hook;
    }
    // Nearly every round unregisters while a call runs; a round whose call
    // ended between the two reads (a preempted test thread) proves nothing
    // and is not required.
    EXPECT_GE(overlapped, 150);
    while (returned.load() < 2) COskelApplication::RunEventLoopUntilTimeout(0.01);
    for (auto& waiter : waiters) waiter.join();
}

TEST(MainThreadTest, UnregisterFromInsideTheHookDoesNotWaitForItself) {
    SlowHook hook;
    ASSERT_EQ(hook.Register(), nullptr);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop.load()) COskelWaitForMainThreadFunction::RunIdleFunctions();
    });
    while (gInsideIdle.load() == 0) std::this_thread::yield();
    // Our call unregisters from inside; it waits for the other thread's
    // call, not for the one it runs in.
    hook.unregisterOn = std::this_thread::get_id();
    COskelWaitForMainThreadFunction::RunIdleFunctions();
    EXPECT_EQ(hook.unregistered.load(), &hook);
    EXPECT_EQ(gInsideIdle.load(), 0);
    stop = true;
    other.join();
    EXPECT_EQ(hook.Unregister(), nullptr);
}

TEST(MainThreadTest, AsyncQueuesACopyAndReturnsAtOnce) {
    std::atomic<int> ran{0};
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        auto function = std::make_unique<std::function<void()>>([&] { ++ran; });
        RunOnMainThreadAsync(*function);
        function.reset();  // the queued copy is independent of the caller's
        posted = true;
    });
    worker.join();
    EXPECT_EQ(ran.load(), 0);
    RunOnMainThreadAsync([&] { ++ran; });  // also from the main thread: queued, not run
    EXPECT_EQ(ran.load(), 0);
    COskelApplication::RunEventLoopUntilTimeout(0);
    EXPECT_EQ(ran.load(), 2);
}

TEST(MainThreadTest, ManyThreadsPostingAtOnce) {
    constexpr int kThreads = 4, kEach = 50;
    std::atomic<int> finished{0};
    int ranOnMain = 0;  // only the main thread touches it
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                if (i % 2)
                    RunOnMainThreadSync([&] { ++ranOnMain; });
                else
                    RunOnMainThreadAsync([&] { ++ranOnMain; });
            }
            ++finished;
        });
    std::atomic<bool> done{false};
    while (finished.load() < kThreads) COskelApplication::RunEventLoopUntilTimeout(0.001);
    for (auto& w : workers) w.join();
    COskelApplication::RunEventLoopUntilTimeout(0);
    (void)done;
    EXPECT_EQ(ranOnMain, kThreads * kEach);
}

namespace {
struct Allocated : COskelMallocated {
    double payload[4] = {};
};
}  // namespace

TEST(COskelMallocatedTest, LivesInMallocMemory) {
    auto* object = new Allocated();
    object->payload[3] = 1.0;
    EXPECT_GE(malloc_usable_size(object), sizeof(Allocated));
    delete object;
    Allocated::operator delete(nullptr);  // ignored
}

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "Dizi/NThread.h"
#include "Dizi/NThreadUtilities.h"
#include "Dizi/NTimeUtilities.h"
#include "Dispatch/Dispatch.h"
#include "System/Thread.h"

namespace {

std::string KernelName(long tid) {
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class CountingThread : public NThread {
public:
    ~CountingThread() override { Stop(); }
    std::atomic<int> rounds{0};
    std::atomic<long> tid{-1};

protected:
    void Run() override {
        tid = platform::system::CurrentKernelThreadId();
        while (!ShouldStop()) {
            ++rounds;
            Sleep(kNTimeMillisecond);
        }
    }
};

}  // namespace

TEST(NThreadTest, RunsUntilStoppedAndCanStartAgain) {
    CountingThread thread;
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start());  // already running
    while (thread.rounds.load() < 3) NThread::Sleep(kNTimeMillisecond);
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    const int rounds = thread.rounds.load();
    NThread::Sleep(10 * kNTimeMillisecond);
    EXPECT_EQ(thread.rounds.load(), rounds);  // stopped means stopped

    ASSERT_TRUE(thread.Start());
    while (thread.rounds.load() < rounds + 2) NThread::Sleep(kNTimeMillisecond);
    thread.Stop();
}

TEST(NThreadTest, LongNameIsKeptWholeWhileTheKernelGetsFifteenBytes) {
    const NString full("COskelNetManager updater");
    std::string kernel;
    NString kept;
    std::thread worker([&] {
        NThread::SetName(full);
        kernel = KernelName(platform::system::CurrentKernelThreadId());
        kept = NThread::GetName();
    });
    worker.join();
    EXPECT_EQ(kernel, "COskelNetManage");
    EXPECT_EQ(kept, full);
}

TEST(NThreadTest, MainThreadAndIds) {
    EXPECT_TRUE(NThread::IsMain());
    EXPECT_EQ(NThread::GetID(), static_cast<NThreadID>(getpid()));
    bool otherIsMain = true;
    NThreadID otherId = 0;
    std::thread worker([&] {
        otherIsMain = NThread::IsMain();
        otherId = NThread::GetID();
    });
    worker.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_NE(otherId, NThread::GetID());
    EXPECT_GE(NThread::GetCPUCount(), 1u);
}

TEST(NThreadTest, SleepLastsAtLeastTheTimeAsked) {
    const std::uint64_t before = NTimeUtilities::GetClockTime();
    NThread::Sleep(0.02);
    const NTime slept = NTimeUtilities::ClockTicksToTime(NTimeUtilities::GetClockTime() - before);
    EXPECT_GE(slept, 0.02);
    NThread::Sleep(kNTimeNone);  // only yields
}

TEST(NThreadUtilitiesTest, DetachFunctorRunsOnAnotherThread) {
    std::atomic<long> ranOn{0};
    ASSERT_TRUE(NThreadUtilities::DetachFunctor([&] { ranOn = platform::system::CurrentKernelThreadId(); }));
    while (ranOn.load() == 0) NThread::Sleep(kNTimeMillisecond);
    EXPECT_NE(ranOn.load(), platform::system::CurrentKernelThreadId());
}

TEST(NThreadUtilitiesTest, DelayFunctorRunsOnTheMainQueue) {
    int ran = 0;
    NThreadUtilities::DelayFunctor([&] { ++ran; });
    NThreadUtilities::DelayFunctor([&] { ran += 10; }, 0.01);
    while (ran != 11) {
        dispatch_main_queue_wait(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC));
        dispatch_main_queue_drain();
    }
    EXPECT_EQ(ran, 11);
}

TEST(NTimeUtilitiesTest, ClocksAgreeWithTheSystem) {
    // Seconds since 2001 against the C library's seconds since 1970.
    const NTime now = NTimeUtilities::GetTime();
    const double expected = static_cast<double>(time(nullptr)) - 978307200.0;
    EXPECT_NEAR(now, expected, 2.0);
    EXPECT_GT(NTimeUtilities::GetUpTime(), 0.0);
    const std::uint64_t a = NTimeUtilities::GetClockTime();
    const std::uint64_t b = NTimeUtilities::GetClockTime();
    EXPECT_LE(a, b);
    EXPECT_EQ(NTimeUtilities::GetClockFrequency(), 1000000000u);
    EXPECT_DOUBLE_EQ(NTimeUtilities::ClockTicksToTime(1500000000u), 1.5);
    EXPECT_DOUBLE_EQ(5 * kNTimeSecond, 5.0);
}

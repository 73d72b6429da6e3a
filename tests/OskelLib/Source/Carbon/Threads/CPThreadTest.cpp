#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "Carbon/Threads/CPThread.h"
#include "Dizi/NSemaphore.h"
#include "Dizi/NThread.h"
#include "Dizi/NTimeUtilities.h"
#include "System/Thread.h"

namespace {

#ifdef __SANITIZE_THREAD__
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

std::string KernelName(long tid) {
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

size_t OwnStackSize() {
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

void* ReturnStackSize(void*, bool&) { return reinterpret_cast<void*>(OwnStackSize()); }

void* WaitOnSemaphore(void* semaphore, bool&) {
    static_cast<NSemaphore*>(semaphore)->Wait();
    return semaphore;
}

struct Probe {
    std::atomic<int> ran{0};
    std::atomic<long> tid{-1};
    std::string kernelName;
    NString keptName;
    NSemaphore release{0};
};

void* RecordAndWait(void* data, bool&) {
    auto* probe = static_cast<Probe*>(data);
    probe->tid = platform::system::CurrentKernelThreadId();
    probe->kernelName = KernelName(probe->tid);
    probe->keptName = NThread::GetName();
    ++probe->ran;
    probe->release.Wait();
    return probe;
}

}  // namespace

TEST(CPThreadTest, StackSizesAreRaisedToTheFloorAndWholePages) {
    // The porting layer's floor is 8 KiB; Linux refuses anything under 16 KiB.
    const unsigned long page = static_cast<unsigned long>(getpagesize());
    struct Case {
        unsigned long asked;
        unsigned long expected;
    } cases[] = {
        {1000, platform::system::ClampThreadStackSize(8192)},
        {10000, platform::system::ClampThreadStackSize(12288)},
        {100000, (100000 + page - 1) / page * page},
    };
    for (const Case& c : cases) {
        CPThread thread(&ReturnStackSize, nullptr, false, c.asked, "stack");
        EXPECT_EQ(thread.GetStackSize(), c.expected) << c.asked;
        const auto got = reinterpret_cast<size_t>(thread.Join(-1));
        if (!kThreadSanitizer) {
            EXPECT_EQ(got, c.expected) << c.asked;  // it reports its own stacks
        }
    }
    EXPECT_EQ(platform::system::ClampThreadStackSize(8192), 16384u);

    CPThread defaulted(&ReturnStackSize, nullptr, false, 0, nullptr);
    EXPECT_EQ(defaulted.GetStackSize(), 0u);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t systemDefault = 0;
    pthread_attr_getstacksize(&attr, &systemDefault);
    pthread_attr_destroy(&attr);
    const auto got = reinterpret_cast<size_t>(defaulted.Join(-1));
    if (!kThreadSanitizer) {
        EXPECT_EQ(got, systemDefault);
    }
}

TEST(CPThreadTest, SuspendedThreadWaitsForResume) {
    Probe probe;
    CPThread thread(&RecordAndWait, &probe, true, 0, nullptr);
    EXPECT_EQ(thread.GetState(), CPThread::kCreated);
    EXPECT_TRUE(thread.IsStartSuspended());
    NThread::Sleep(0.02);
    EXPECT_EQ(probe.ran.load(), 0);

    int fromOtherThread = -1;
    std::thread([&] { fromOtherThread = thread.Resume(); }).join();
    EXPECT_EQ(fromOtherThread, 1);  // only its creator can open the gate
    EXPECT_EQ(probe.ran.load(), 0);

    EXPECT_EQ(thread.Resume(), 0);
    EXPECT_FALSE(thread.IsStartSuspended());
    probe.release.Signal();
    EXPECT_EQ(thread.Join(-1), &probe);
    EXPECT_EQ(probe.ran.load(), 1);
    EXPECT_EQ(thread.Resume(), 0);  // nothing is suspended any more
}

TEST(CPThreadTest, JoinWithTimeouts) {
    NSemaphore release(0);
    CPThread thread(&WaitOnSemaphore, &release, false, 0, nullptr);
    EXPECT_EQ(thread.Join(0), nullptr);  // at once
    const NTime before = NTimeUtilities::GetTime();
    EXPECT_EQ(thread.Join(0.2), nullptr);
    EXPECT_GE(NTimeUtilities::GetTime() - before, 0.19);
    EXPECT_EQ(thread.Join(-5), nullptr);  // a deadline in the past checks once
    EXPECT_FALSE(thread.IsFinished());
    release.Signal();
    EXPECT_EQ(thread.Join(-1), &release);
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(thread.Join(0), &release);

    CPThread none;
    EXPECT_EQ(none.GetState(), CPThread::kNoThread);
    EXPECT_EQ(none.Join(-1), nullptr);  // no thread: returns at once
    EXPECT_EQ(CPThread::PThread_Entry(nullptr), reinterpret_cast<void*>(-1));
}

namespace {
std::atomic<bool> gDetachedDone{false};
void* SetDetached(void*, bool& detached) {
    detached = true;
    gDetachedDone = true;
    return reinterpret_cast<void*>(42);
}
}  // namespace

TEST(CPThreadTest, DetachedFunctionLeavesTheFinishedFlagClear) {
    gDetachedDone = false;
    CPThread thread(&SetDetached, nullptr, false, 0, nullptr);
    while (!gDetachedDone.load()) NThread::Sleep(kNTimeMillisecond);
    NThread::Sleep(0.01);
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_EQ(thread.Join(0), nullptr);
    thread.DoShutdownTasks();
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(thread.Join(-1), nullptr);  // the result was never stored
}

TEST(CPThreadTest, NamesReachTheKernelCutToFifteenBytes) {
    Probe probe;
    CPThread thread(&RecordAndWait, &probe, false, 0, "FileOperationQueue");
    while (probe.ran.load() == 0) NThread::Sleep(kNTimeMillisecond);
    EXPECT_EQ(probe.kernelName, "FileOperationQu");
    EXPECT_EQ(probe.keptName, NString("FileOperationQueue"));
    EXPECT_EQ(thread.GetName(), NString("FileOperationQueue"));
    EXPECT_EQ(thread.GetKernelThreadId(), probe.tid.load());

    // From another thread, a name given to a running thread is kept but not applied.
    thread.SetThreadName("Renamed from outside");
    thread.SetThreadName(nullptr);
    EXPECT_EQ(thread.GetName(), NString("Renamed from outside"));
    EXPECT_EQ(KernelName(probe.tid), "FileOperationQu");
    probe.release.Signal();
    thread.Join(-1);

    Probe unnamed;
    CPThread plain(&RecordAndWait, &unnamed, false, 0, nullptr);
    while (unnamed.ran.load() == 0) NThread::Sleep(kNTimeMillisecond);
    EXPECT_EQ(unnamed.kernelName, "CPThread");
    unnamed.release.Signal();
    plain.Join(-1);
}

namespace {
void* RenameSelf(void* object, bool&) {
    static_cast<CPThread*>(object)->SetThreadName("WinHTTP Async Tasks");
    return new std::string(KernelName(platform::system::CurrentKernelThreadId()));
}
}  // namespace

TEST(CPThreadTest, ThreadRenamesItself) {
    // Suspended, so the object is complete before the function sees it.
    CPThread thread(&RenameSelf, &thread, true, 0, nullptr);
    EXPECT_EQ(thread.Resume(), 0);
    auto* name = static_cast<std::string*>(thread.Join(-1));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, "WinHTTP Async T");
    EXPECT_EQ(thread.GetName(), NString("WinHTTP Async Tasks"));
    delete name;
}

TEST(CPThreadTest, PriorityLevelsFollowTheTable) {
    // Mac time-sharing limits 15..47: mid 31, step (47 + 15) / 30 = 2.
    struct Row {
        int level, priority;
    } rows[] = {{15, 47}, {2, 35}, {1, 33}, {0, 31}, {7, 31}, {-1, 29}, {-2, 27}, {-15, 15}};
    for (const Row& row : rows) EXPECT_EQ(CPThread::PriorityForLevel(row.level, 15, 47), row.priority) << row.level;
    // The step uses max plus min in both places.
    EXPECT_EQ(CPThread::PriorityForLevel(1, 1, 99), 50 + 3);

    NSemaphore release(0);
    CPThread thread(&WaitOnSemaphore, &release, false, 0, nullptr);
    EXPECT_EQ(thread.GetThreadPriority(), 0);
    for (int level : {15, 2, 1, -1, -2, -15, 0}) {
        thread.SetThreadPriority(level);
        EXPECT_EQ(thread.GetThreadPriority(), level);
    }
    thread.SetThreadPriority(7);
    EXPECT_EQ(thread.GetThreadPriority(), 0);  // 7 means the middle

    // Lowering always reaches the kernel as a nice value.
    thread.SetThreadPriority(-15);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread.GetKernelThreadId()));
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(nice, 19);
    release.Signal();
    thread.Join(-1);

    EXPECT_EQ(CPThread().GetThreadPriority(), 0);
}

TEST(CPThreadTest, AdoptingTheCurrentThread) {
    CPThread adopted;
    adopted.SetToCurrentThread();
    EXPECT_EQ(adopted.GetState(), CPThread::kAdopted);
    EXPECT_TRUE(pthread_equal(adopted.GetThread(), pthread_self()));
    adopted.SetToCurrentThread();  // already has one
    EXPECT_EQ(adopted.GetState(), CPThread::kAdopted);
    std::thread([] {
        CPThread worker;
        worker.SetToCurrentThread();
        worker.SetThreadName("adopted worker thread");
        EXPECT_EQ(KernelName(platform::system::CurrentKernelThreadId()), "adopted worker ");
        worker.SetThreadPriority(-1);
        EXPECT_EQ(worker.GetThreadPriority(), -1);
    }).join();
}

namespace {
std::atomic<long> gSleeperTid{-1};
void* SleepForever(void*, bool&) {
    gSleeperTid = platform::system::CurrentKernelThreadId();
    for (;;) pause();  // a cancellation point
    return nullptr;
}
bool TaskExists(long tid) { return access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0; }
}  // namespace

TEST(CPThreadTest, DestroyingCancelsAnUnfinishedThread) {
    // The thread sanitizer loses track of a thread cancelled inside a
    // blocking call and then reports races on everything it touches.
    if (kThreadSanitizer) GTEST_SKIP() << "cancellation is not supported by the thread sanitizer";
    gSleeperTid = -1;
    {
        CPThread thread(&SleepForever, nullptr, false, 0, nullptr);
        while (gSleeperTid.load() < 0) NThread::Sleep(kNTimeMillisecond);
        EXPECT_TRUE(TaskExists(gSleeperTid));
    }
    for (int i = 0; i < 5000 && TaskExists(gSleeperTid); ++i) NThread::Sleep(kNTimeMillisecond);
    EXPECT_FALSE(TaskExists(gSleeperTid));

    // A thread destroyed while still suspended never runs its function.
    Probe probe;
    { CPThread suspended(&RecordAndWait, &probe, true, 0, nullptr); }
    NThread::Sleep(0.02);
    EXPECT_EQ(probe.ran.load(), 0);
}

TEST(CPThreadTest, GetTimeoutGivesAbsoluteWallClockTimes) {
    const timespec zero = CPThread::GetTimeout(0);
    EXPECT_EQ(zero.tv_sec, 0);
    EXPECT_EQ(zero.tv_nsec, 0);
    const timespec forever = CPThread::GetTimeout(-1);
    EXPECT_EQ(forever.tv_sec, 3155690000);
    EXPECT_EQ(forever.tv_nsec, 0);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec later = CPThread::GetTimeout(1.5);
    const double delta = (later.tv_sec - now.tv_sec) + (later.tv_nsec - now.tv_nsec) * 1e-9;
    EXPECT_NEAR(delta, 1.5, 0.5);
    EXPECT_GE(later.tv_nsec, 0);
    EXPECT_LT(later.tv_nsec, 1000000000L);
}

#include <gtest/gtest.h>
#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "System/Thread.h"
#include "System/ThreadPriority.h"

namespace {
int NiceOf(long tid) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    EXPECT_EQ(errno, 0);
    return nice;
}
}  // namespace

TEST(ThreadPriorityTest, MainThreadIsTheFirstThread) {
    EXPECT_TRUE(platform::system::IsMainThread());
    bool other = true;
    std::thread([&] { other = platform::system::IsMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(ThreadPriorityTest, TimeSharingKeepsTheMacScale) {
    // Linux's own SCHED_OTHER range is 0..0.
    EXPECT_EQ(sched_get_priority_min(SCHED_OTHER), 0);
    EXPECT_EQ(sched_get_priority_max(SCHED_OTHER), 0);
    EXPECT_EQ(platform::system::SchedulingPriorityMin(SCHED_OTHER), 15);
    EXPECT_EQ(platform::system::SchedulingPriorityMax(SCHED_OTHER), 47);
    EXPECT_EQ(platform::system::SchedulingPriorityMax(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    struct Row {
        int priority, nice;
    } rows[] = {{47, -20}, {35, -5}, {33, -2}, {31, 0}, {29, 2}, {27, 5}, {15, 19}, {0, 19}, {60, -20}};
    for (const Row& row : rows) EXPECT_EQ(platform::system::NiceValueForPriority(row.priority), row.nice) << row.priority;
}

TEST(ThreadPriorityTest, RemembersThePriorityAndAppliesTheNiceValue) {
    std::atomic<long> tid{-1};
    std::atomic<bool> release{false};
    pthread_t handle{};
    std::thread worker([&] {
        platform::system::RegisterCurrentThread();
        handle = pthread_self();
        tid = platform::system::CurrentKernelThreadId();
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (tid.load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(platform::system::KernelThreadIdOf(handle), tid.load());

    int policy = -1, priority = -1;
    ASSERT_EQ(platform::system::GetThreadSchedulingPriority(handle, &policy, &priority), 0);
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_EQ(priority, 31);

    // Lowering is always allowed.
    ASSERT_EQ(platform::system::SetThreadSchedulingPriority(handle, 27), 0);
    EXPECT_EQ(NiceOf(tid), 5);
    ASSERT_EQ(platform::system::GetThreadSchedulingPriority(handle, &policy, &priority), 0);
    EXPECT_EQ(priority, 27);

    // Raising back needs privilege; without it the thread keeps what it has,
    // yet the call succeeds and the priority asked for is remembered.
    ASSERT_EQ(platform::system::SetThreadSchedulingPriority(handle, 31), 0);
    rlimit limit{};
    getrlimit(RLIMIT_NICE, &limit);
    const bool mayRaise = geteuid() == 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 20;
    if (mayRaise) EXPECT_EQ(NiceOf(tid), 0);
    else EXPECT_GE(NiceOf(tid), 0);
    ASSERT_EQ(platform::system::GetThreadSchedulingPriority(handle, &policy, &priority), 0);
    EXPECT_EQ(priority, 31);

    EXPECT_EQ(platform::system::SetThreadSchedulingPriority(handle, 48), EINVAL);
    release = true;
    worker.join();
}

TEST(ThreadPriorityTest, UnknownThreadsAreRefused) {
    // A thread that never registered cannot be reached by its handle.
    std::atomic<bool> release{false}, ready{false};
    pthread_t unregistered{};
    std::thread other([&] {
        unregistered = pthread_self();
        ready = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int policy = 0, priority = 0;
    EXPECT_EQ(platform::system::GetThreadSchedulingPriority(unregistered, &policy, &priority), ESRCH);
    EXPECT_EQ(platform::system::SetThreadSchedulingPriority(unregistered, 31), ESRCH);
    EXPECT_EQ(platform::system::KernelThreadIdOf(unregistered), -1);
    release = true;
    other.join();
}

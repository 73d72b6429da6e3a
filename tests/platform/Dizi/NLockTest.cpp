#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Dizi/NMutex.h"
#include "Dizi/NSemaphore.h"
#include "Dizi/NThreadLocal.h"

TEST(NMutexTest, RecursiveAndExclusive) {
    NMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock(kNTimeNone));  // the owner may lock again
    bool otherGot = true;
    std::thread([&] { otherGot = mutex.Lock(kNTimeNone); }).join();
    EXPECT_FALSE(otherGot);
    mutex.Unlock();
    std::thread([&] { otherGot = mutex.Lock(0.01); }).join();  // still held once
    EXPECT_FALSE(otherGot);
    mutex.Unlock();
    std::thread([&] {
        otherGot = mutex.Lock(kNTimeNone);
        if (otherGot) mutex.Unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(NMutexTest, ScopedLockGuardsACounter) {
    NMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                NMutexLock lock(mutex);
                NMutexLock again(&mutex);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 4000);
    NMutexLock none(static_cast<NMutex*>(nullptr));  // a null mutex is no lock
}

TEST(NSemaphoreTest, CountsAndWakes) {
    NSemaphore semaphore(1);
    EXPECT_TRUE(semaphore.Wait(kNTimeNone));
    EXPECT_FALSE(semaphore.Wait(kNTimeNone));
    EXPECT_FALSE(semaphore.Wait(0.01));

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (semaphore.Wait()) ++woken;
        });
    semaphore.Signal(3);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_FALSE(semaphore.Wait(kNTimeNone));
    semaphore.Signal(0);
    EXPECT_FALSE(semaphore.Wait(kNTimeNone));
}

namespace {
std::atomic<int> gDestroyed{0};
struct Tracked {
    int value = 0;
    ~Tracked() { ++gDestroyed; }
};
}  // namespace

TEST(NThreadLocalTest, OneValuePerThreadFreedWhenTheThreadEnds) {
    gDestroyed = 0;
    NThreadLocal<Tracked> local;
    EXPECT_FALSE(local.HasValue());
    local->value = 1;
    int seen = -1;
    std::thread([&] {
        seen = local->value;  // a fresh value here
        local->value = 2;
    }).join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(gDestroyed.load(), 1);  // the other thread's value went with it
    EXPECT_EQ(local.Get().value, 1);
    NThreadLocal<std::vector<char>> buffer;
    buffer.Set(std::vector<char>(1024));
    EXPECT_EQ(buffer->size(), 1024u);
}

#include "Dizi/NAtomicInt.h"
#include "Dizi/NRefCounted.h"
#include "Dizi/NSpinLock.h"

namespace {
struct Counted : NRefCounted {
    explicit Counted(std::atomic<int>& gone) : gone(gone) {}
    ~Counted() override { ++gone; }
    std::atomic<int>& gone;
};
}  // namespace

TEST(NRefCountedTest, LastReleaseDeletesAcrossThreads) {
    std::atomic<int> gone{0};
    auto* object = new Counted(gone);
    EXPECT_EQ(object->GetRetainCount(), 1);
    for (int i = 0; i < 8; ++i) object->Retain();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([object] { object->Release(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(gone.load(), 0);
    EXPECT_EQ(object->GetRetainCount(), 1);
    object->Release();
    EXPECT_EQ(gone.load(), 1);
}

TEST(NSpinLockTest, ExcludesAndCounts) {
    NSpinLock lock;
    EXPECT_TRUE(lock.TryLock());
    EXPECT_FALSE(lock.TryLock());  // not recursive
    lock.Unlock();
    long counter = 0;
    NAtomicInt atomic;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                NSpinLockHold hold(lock);
                ++counter;
                ++atomic;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 4000);
    EXPECT_EQ(atomic.GetValue(), 4000);
    EXPECT_EQ(atomic.Decrement(2), 3998);
    EXPECT_TRUE(atomic.CompareAndSet(3998, 5));
    EXPECT_FALSE(atomic.CompareAndSet(3998, 6));
    EXPECT_EQ(atomic.Exchange(9), 5);
    EXPECT_EQ(static_cast<std::int32_t>(atomic), 9);
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoMutex.h"
#include "core/parallel/VoReadWriteLock.h"
#include "core/parallel/VoSemaphore.h"
#include "core/parallel/VoSignal.h"

using namespace vorn;

namespace {

// Gives another thread the chance to reach its blocking call; the tests only
// ever check that something has NOT happened yet after it.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

TEST(VoLocks, SignalsAutoAndManualReset) {
    VoErrnoCatch catcher;
    VoSignal automatic;
    EXPECT_EQ(automatic.poll(), VO_ETIMEDOUT);
    EXPECT_EQ(catcher.m_errno, VO_ETIMEDOUT) << "time-outs are recorded";
    EXPECT_EQ(automatic.raise(), VO_EOK);
    EXPECT_EQ(automatic.poll(), VO_EOK);
    EXPECT_EQ(automatic.poll(), VO_ETIMEDOUT) << "the successful wait consumed it";

    VoSignal manual(false, true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(manual.wait(0), VO_EOK);
    EXPECT_EQ(manual.reset(), VO_EOK);
    EXPECT_EQ(manual.wait(0), VO_ETIMEDOUT);

    std::thread raiser([&] { automatic.raise(); });
    EXPECT_EQ(automatic.wait(VO_INFINITE), VO_EOK);
    raiser.join();
}

TEST(VoLocks, SemaphoreUnitsAndMaximum) {
    VoSemaphore semaphore(0, 128);
    EXPECT_EQ(semaphore.wait(10), VO_ETIMEDOUT);
    EXPECT_EQ(semaphore.post(2), VO_EOK);
    EXPECT_EQ(semaphore.wait(0), VO_EOK);
    EXPECT_EQ(semaphore.poll(), VO_EOK);
    EXPECT_EQ(semaphore.wait(0), VO_ETIMEDOUT);

    VoSemaphore small(1, 2);
    VoErrnoCatch catcher;
    EXPECT_EQ(small.post(5), VO_EPERM) << "beyond the maximum";
    EXPECT_EQ(catcher.m_errno, VO_EPERM);
    EXPECT_EQ(small.poll(), VO_EOK);
    EXPECT_EQ(small.poll(), VO_ETIMEDOUT) << "the refused post added nothing";
}

TEST(VoLocks, MutexIsRecursiveAndOwned) {
    VoMutex mutex;
    ASSERT_EQ(mutex.wait(0), VO_EOK);
    ASSERT_EQ(mutex.poll(), VO_EOK);
    auto otherPoll = [&] {
        VOerrno result = VO_EOK;
        std::thread([&] {
            result = mutex.wait(0);
            if (result == VO_EOK) mutex.release();
        }).join();
        return result;
    };
    EXPECT_EQ(otherPoll(), VO_ETIMEDOUT);
    // The emulation answers TRUE to a release by another thread and changes nothing.
    std::thread([&] { mutex.release(); }).join();
    EXPECT_EQ(otherPoll(), VO_ETIMEDOUT) << "a release by another thread took nothing away";
    EXPECT_EQ(mutex.release(), VO_EOK);
    EXPECT_EQ(otherPoll(), VO_ETIMEDOUT) << "one level still held";
    EXPECT_EQ(mutex.release(), VO_EOK);
    EXPECT_EQ(otherPoll(), VO_EOK);
    Tovrash::HANDLE handle = mutex.getWaitableHandle();
    EXPECT_TRUE(mutex == handle);
}

TEST(VoLocks, WaitForMultiple) {
    VoSignal cleared, raised(true, true);
    const VoIWaitable* pair[] = {&cleared, &raised};
    std::uint32_t index = 77;
    EXPECT_EQ(voWaitForMultiple(pair, 0, VO_INFINITE, false, &index), VO_EOK);
    EXPECT_EQ(index, 77u) << "count 0 waits on nothing";
    EXPECT_EQ(voWaitForMultiple(pair, 2, 0, false, &index), VO_EOK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(raised.poll(), VO_ETIMEDOUT) << "the wait consumed the auto-reset signal";

    raised.raise();
    index = 77;
    EXPECT_EQ(voWaitForMultiple(pair, 2, 0, true, &index), VO_ETIMEDOUT);
    cleared.raise();
    EXPECT_EQ(voWaitForMultiple(pair, 2, 0, true, &index), VO_EOK);
    EXPECT_EQ(index, 77u) << "wait-all never writes the index";

    std::vector<std::unique_ptr<VoSignal>> signals;
    std::vector<const VoIWaitable*> many;
    for (int i = 0; i < 65; ++i) {
        signals.push_back(std::make_unique<VoSignal>(false, i == 63));
        many.push_back(signals.back().get());
    }
    VoErrnoCatch catcher;
    EXPECT_EQ(voWaitForMultiple(many.data(), 65, 0, false, &index), VO_EDOM);
    EXPECT_EQ(catcher.m_errno, VO_EDOM);
    EXPECT_EQ(voWaitForMultiple(many.data(), 64, 0, false, &index), VO_EOK);
    EXPECT_EQ(index, 63u);
}

TEST(VoLocks, CriticalSectionIsRecursiveAndExcludes) {
    VoCriticalSection cs;
    cs.enter();
    EXPECT_TRUE(cs.tryEnter());
    bool otherGot = true;
    std::thread([&] { otherGot = cs.tryEnter(); }).join();
    EXPECT_FALSE(otherGot);
    cs.leave();
    cs.leave();
    std::thread([&] {
        otherGot = cs.tryEnter();
        if (otherGot) cs.leave();
    }).join();
    EXPECT_TRUE(otherGot);

    long counter = 0;  // plain: the lock alone orders the threads (ThreadSanitizer checks)
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                VoCriticalSectionLock lock(cs);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 20000);
}

TEST(VoLocks, ReadWriteLockKeepsReadersAndWritersApartUnderStress) {
    VoReadWriteLock lock;
    std::atomic<int> readers{0}, writers{0}, violations{0}, failures{0};
    long data[4] = {0, 0, 0, 0};  // written only under the write lock
    auto reader = [&] {
        for (int i = 0; i < 2000; ++i) {
            if (lock.getReadLock() != VO_EOK) ++failures;
            ++readers;
            if (writers.load() != 0) ++violations;
            if (data[0] != data[3]) ++violations;
            --readers;
            if (lock.releaseReadLock() != VO_EOK) ++failures;
        }
    };
    auto writer = [&] {
        for (int i = 0; i < 500; ++i) {
            if (lock.getWriteLock() != VO_EOK) ++failures;
            if (writers.fetch_add(1) != 0 || readers.load() != 0) ++violations;
            for (long& d : data) ++d;
            // The writer may read while it writes.
            if (lock.getReadLock() != VO_EOK || lock.releaseReadLock() != VO_EOK) ++failures;
            --writers;
            if (lock.releaseWriteLock() != VO_EOK) ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(reader);
    for (int i = 0; i < 2; ++i) threads.emplace_back(writer);
    for (auto& t : threads) t.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(data[0], 1000);
    EXPECT_EQ(data[3], 1000);
}

TEST(VoLocks, ReadWriteLockPrefersTheWaitingWriter) {
    VoReadWriteLock lock;
    VoSignal release1, release2, bothIn(false, false);
    std::atomic<int> readersIn{0};
    auto holdRead = [&](VoSignal& until) {
        EXPECT_EQ(lock.getReadLock(), VO_EOK);
        if (++readersIn == 2) bothIn.raise();
        until.wait(VO_INFINITE);
        EXPECT_EQ(lock.releaseReadLock(), VO_EOK);
    };
    std::thread r1(holdRead, std::ref(release1)), r2(holdRead, std::ref(release2));
    ASSERT_EQ(bothIn.wait(VO_INFINITE), VO_EOK) << "two readers hold the lock at once";

    std::atomic<bool> writerIn{false}, lateReaderIn{false};
    VoSignal writerDone;
    std::thread w([&] {
        EXPECT_EQ(lock.getWriteLock(), VO_EOK);
        writerIn = true;
        writerDone.wait(VO_INFINITE);
        EXPECT_FALSE(lateReaderIn.load()) << "a reader got in while the writer held the lock";
        EXPECT_EQ(lock.releaseWriteLock(), VO_EOK);
    });
    settle();
    EXPECT_FALSE(writerIn.load());
    std::thread late([&] {
        EXPECT_EQ(lock.getReadLock(), VO_EOK);
        lateReaderIn = true;
        EXPECT_EQ(lock.releaseReadLock(), VO_EOK);
    });
    settle();
    EXPECT_FALSE(lateReaderIn.load()) << "new readers wait behind the writer";
    release1.raise();
    settle();
    EXPECT_FALSE(writerIn.load()) << "one reader is still inside";
    release2.raise();
    r1.join();
    r2.join();
    while (!writerIn.load()) std::this_thread::yield();
    writerDone.raise();
    w.join();
    late.join();
    EXPECT_TRUE(lateReaderIn.load());
}

TEST(VoLocks, ReadWriteLockErrorsAndDestruction) {
    auto lock = std::make_unique<VoReadWriteLock>();
    VoErrnoCatch catcher;
    EXPECT_EQ(lock->releaseReadLock(), VO_EACCES);
    EXPECT_EQ(catcher.m_errno, VO_EACCES);
    EXPECT_EQ(lock->getReadLock(), VO_EOK);
    EXPECT_EQ(lock->releaseReadLock(), VO_EOK);
    EXPECT_EQ(lock->releaseReadLock(), VO_EACCES) << "the count stays at 0";
    lock->releaseWriteLock();  // no writer holds it: nothing changes
    EXPECT_EQ(lock->getWriteLock(), VO_EOK);
    EXPECT_EQ(lock->releaseWriteLock(), VO_EOK);

    VoSignal holding, letGo;
    VoReadWriteLock* raw = lock.release();
    std::thread reader([&] {
        raw->getReadLock();
        holding.raise();
        letGo.wait(VO_INFINITE);
        raw->releaseReadLock();
    });
    holding.wait(VO_INFINITE);
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        delete raw;
        destroyed = true;
    });
    settle();
    EXPECT_FALSE(destroyed.load()) << "destruction waits for the read lock";
    letGo.raise();
    reader.join();
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
}

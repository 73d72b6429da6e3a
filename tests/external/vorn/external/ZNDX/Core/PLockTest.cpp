#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRwLock.h"
#include "ZNDX/Core/PSemaphore.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;

TEST(PSemaphore, NullAndForeignElements) {
    EXPECT_EQ(PSemaphore::close(nullptr), PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(PSemaphore::signal(nullptr), PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(PSemaphore::wait(nullptr), PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(PEventFlag::close(nullptr), PRESULT_INVALID_ARGUMENT);

    PListElement* semaphore = nullptr;
    ASSERT_EQ(PSemaphore::create(semaphore, 0, 2), PRESULT_OK);
    int previous = -1;
    EXPECT_EQ(PSemaphore::signal(semaphore, &previous), PRESULT_OK);
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(PSemaphore::signal(semaphore, &previous), PRESULT_OK);
    EXPECT_EQ(PSemaphore::signal(semaphore), PRESULT_FAILED);  // past its maximum
    EXPECT_EQ(PSemaphore::wait(semaphore), PRESULT_OK);
    // Not an event flag: its handle is closed all the same.
    EXPECT_EQ(PEventFlag::close(semaphore), PRESULT_NOT_FOUND);
    EXPECT_TRUE(PSemaphore::getList().contains(*semaphore));
    PSemaphore::getList().remove(*semaphore);
    PListHead::freeNode(semaphore);

    PListElement* event = nullptr;
    ASSERT_EQ(PEventFlag::create(event), PRESULT_OK);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) waiters.emplace_back([&] {
        PEventFlag::wait(event);
        ++woken;
    });
    EXPECT_EQ(PEventFlag::signal(event), PRESULT_OK);
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(woken, 3);
    EXPECT_EQ(PEventFlag::wait(event), PRESULT_OK);  // stays signalled
    EXPECT_EQ(PEventFlag::close(event), PRESULT_OK);
}

TEST(PRwLock, ReadersShareAndTheWriterWaitsForThem) {
    PRwLock lock;
    EXPECT_TRUE(lock.getReadLock());
    EXPECT_TRUE(lock.getReadLock());
    EXPECT_EQ(lock.getCount(), 2);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock.getWriteLock();
        written = true;
        lock.releaseWriteLock();
    });
    lock.releaseReadLock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written);
    lock.releaseReadLock();
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(lock.getCount(), 0);
}

namespace {

PDatabase* databaseOf(unsigned id) { return PLinkResolver::checkIfLoaded(id); }

}  // namespace

TEST(DatabaseLocks, ReadLockCoversEachDependencyOnceThroughACycle) {
    ASSERT_EQ(ZNDXInit(), PRESULT_OK);
    const unsigned a = PDatabase::create("lock_a.ZNDX", nullptr, nullptr);
    const unsigned b = PDatabase::create("lock_b.ZNDX", nullptr, nullptr);
    const unsigned c = PDatabase::create("lock_c.ZNDX", nullptr, nullptr);
    // a depends on b and c, c on a.
    ASSERT_EQ(databaseOf(a)->addDependency(b), PRESULT_OK);
    ASSERT_EQ(databaseOf(a)->addDependency(c), PRESULT_OK);
    ASSERT_EQ(databaseOf(c)->addDependency(a), PRESULT_OK);
    EXPECT_EQ(PLinkResolver::readLock(0, false), nullptr);
    PDatabase* locked = PLinkResolver::readLock(a, false);
    ASSERT_EQ(locked, databaseOf(a));
    for (unsigned id : {a, b, c}) EXPECT_EQ(databaseOf(id)->getLock().getCount(), 1) << id;
    EXPECT_EQ(PLinkResolver::releaseReadLock(locked), PRESULT_OK);
    for (unsigned id : {a, b, c}) EXPECT_EQ(databaseOf(id)->getLock().getCount(), 0) << id;

    // A dependency added under a read lock inherits it.
    const unsigned d = PDatabase::create("lock_d.ZNDX", nullptr, nullptr);
    locked = PLinkResolver::readLock(b, false);
    ASSERT_EQ(databaseOf(b)->addDependency(d), PRESULT_OK);
    EXPECT_EQ(databaseOf(d)->getLock().getCount(), 1);
    PLinkResolver::releaseReadLock(locked);
    EXPECT_EQ(databaseOf(d)->getLock().getCount(), 0);

    std::vector<std::string> visited;
    PDatabase* start = nullptr;
    EXPECT_EQ(PLinkResolver::processDependendencies(
                  start, c, [](PDatabase& db, void* out) { static_cast<std::vector<std::string>*>(out)->push_back(db.getName()); },
                  &visited, false),
              PRESULT_OK);
    ASSERT_EQ(visited.size(), 4u);
    EXPECT_EQ(visited[0], "lock_c.ZNDX");
    start = nullptr;
    EXPECT_EQ(PLinkResolver::processDependendencies(start, 0, nullptr, nullptr, false), PRESULT_INVALID_TYPE);
    EXPECT_EQ(PLinkResolver::processDependendencies(start, 0xFFFFFFF0u, nullptr, nullptr, false), PRESULT_NOT_FOUND);

    for (unsigned id : {a, b, c, d}) unload(id);
}

TEST(DatabaseLocks, WriteLockWaitsForAnotherThreadsReadLock) {
    ASSERT_EQ(ZNDXInit(), PRESULT_OK);
    const unsigned id = PDatabase::create("lock_write.ZNDX", nullptr, nullptr);
    PDatabase* read = PLinkResolver::readLock(id, false);
    ASSERT_NE(read, nullptr);
    std::atomic<bool> got{false};
    std::thread writer([&] {
        PDatabase* db = PLinkResolver::writeLock(id, false);
        got = true;
        PLinkResolver::releaseWriteLock(db);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got);
    PLinkResolver::releaseReadLock(read);
    writer.join();
    EXPECT_TRUE(got);
    // A reader that waits for the load wakes when the database is loaded.
    std::thread reader([&] {
        PDatabase* db = PLinkResolver::readLock(id, true);
        EXPECT_TRUE(db && db->isLoaded());
        PLinkResolver::releaseReadLock(db);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PDatabase* db = PLinkResolver::writeLock(id, false);
    db->setLoaded();
    PLinkResolver::releaseWriteLock(db);
    reader.join();
    EXPECT_EQ(unload(id), PRESULT_OK);
}

TEST(DatabaseLocks, ThreadsBuildLockAndUnloadDatabasesAtOnce) {
    ASSERT_EQ(ZNDXInit(), PRESULT_OK);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 30; ++i) {
                const std::string name = "threads_" + std::to_string(t) + "_" + std::to_string(i) + ".ZNDX";
                PResult result = PRESULT_FAILED;
                const unsigned id = PDatabase::create(name.c_str(), "Shared/Dir", &result);
                PDatabase* db = PLinkResolver::writeLock(id, false);
                if (!db) {
                    ++failures;
                    continue;
                }
                PObject* node = db->createObject(PNode::s_element, "node", nullptr);
                if (!node || db->postCreateObject(*node) != PRESULT_OK) ++failures;
                db->setLoaded();
                PLinkResolver::releaseWriteLock(db);
                PDatabase* read = PLinkResolver::readLock(id, true);
                if (!read || read->getObject("node") != node) ++failures;
                PLinkResolver::releaseReadLock(read);
                if (unload(id) != PRESULT_OK) ++failures;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
}

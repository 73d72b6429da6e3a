#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Dispatch/Dispatch.h"

namespace {

// Waits for a count with a generous bound, so a fault fails instead of hanging.
bool WaitFor(const std::atomic<int>& value, int wanted) {
    for (int i = 0; i < 20000 && value.load() < wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return value.load() >= wanted;
}

}  // namespace

TEST(DispatchTimeTest, NowForeverAndDeltas) {
    const dispatch_time_t a = dispatch_time(DISPATCH_TIME_NOW, 0);
    const dispatch_time_t b = dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC);
    EXPECT_GE(b - a, static_cast<dispatch_time_t>(NSEC_PER_SEC));
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_FOREVER, -5), DISPATCH_TIME_FOREVER);
    EXPECT_EQ(dispatch_time(a, -static_cast<std::int64_t>(a) - 100), 1u);  // long past, never "now"
    EXPECT_EQ(dispatch_time(a, 5), a + 5);
    EXPECT_LT(dispatch_time(~0ull - 10, 100), DISPATCH_TIME_FOREVER);
}

TEST(DispatchQueueTest, GlobalQueuesByPriority) {
    for (long priority : {DISPATCH_QUEUE_PRIORITY_HIGH, DISPATCH_QUEUE_PRIORITY_DEFAULT, DISPATCH_QUEUE_PRIORITY_LOW,
                          DISPATCH_QUEUE_PRIORITY_BACKGROUND}) {
        dispatch_queue_t queue = dispatch_get_global_queue(priority, 0);
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue, dispatch_get_global_queue(priority, 0));
        std::atomic<int> ran{0};
        dispatch_async(queue, [&] { ++ran; });
        EXPECT_TRUE(WaitFor(ran, 1));
    }
    EXPECT_EQ(dispatch_get_global_queue(1, 0), nullptr);
    EXPECT_EQ(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 1), nullptr);
}

TEST(DispatchQueueTest, PoolGrowsWhileItemsWaitForEachOther) {
    // Sixteen items that each wait until all sixteen have started: a pool
    // that did not grow past its busy threads would never finish them.
    constexpr int kItems = 16;
    std::atomic<int> started{0}, finished{0};
    for (int i = 0; i < kItems; ++i)
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
            ++started;
            while (started.load() < kItems) std::this_thread::yield();
            ++finished;
        });
    EXPECT_TRUE(WaitFor(finished, kItems));
}

TEST(DispatchQueueTest, SerialQueueRunsItemsOneAtATimeInOrder) {
    dispatch_queue_t queue = dispatch_queue_create("test.serial", DISPATCH_QUEUE_SERIAL);
    EXPECT_STREQ(dispatch_queue_get_label(queue), "test.serial");
    std::vector<int> order;  // touched only by the queue's items
    std::atomic<int> inside{0}, overlap{0};
    constexpr int kProducers = 4, kEach = 250;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i)
                dispatch_async(queue, [&, p, i] {
                    if (inside.fetch_add(1) != 0) ++overlap;
                    order.push_back(p * 10000 + i);
                    inside.fetch_sub(1);
                });
        });
    for (auto& t : producers) t.join();
    std::vector<int> seen;
    dispatch_sync(queue, [&] { seen = order; });  // after everything queued before it
    ASSERT_EQ(seen.size(), static_cast<size_t>(kProducers * kEach));
    EXPECT_EQ(overlap.load(), 0);
    std::vector<int> last(kProducers, -1);
    for (int value : seen) {
        const int p = value / 10000, i = value % 10000;
        EXPECT_EQ(i, last[p] + 1) << "producer " << p;
        last[p] = i;
    }
    dispatch_release(queue);
}

TEST(DispatchQueueTest, SyncRethrowsAndQueueOutlivesItsLastRelease) {
    dispatch_queue_t queue = dispatch_queue_create(nullptr, DISPATCH_QUEUE_SERIAL);
    EXPECT_STREQ(dispatch_queue_get_label(queue), "");
    EXPECT_THROW(dispatch_sync(queue, [] { throw std::runtime_error("x"); }), std::runtime_error);
    std::atomic<int> ran{0};
    for (int i = 0; i < 100; ++i)
        dispatch_async(queue, [&] {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            ++ran;
        });
    dispatch_release(queue);  // pending items still run
    EXPECT_TRUE(WaitFor(ran, 100));
}

TEST(DispatchQueueTest, ConcurrentQueueAndFunctionForms) {
    dispatch_queue_t queue = dispatch_queue_create("test.concurrent", DISPATCH_QUEUE_CONCURRENT);
    std::atomic<int> count{0};
    auto bump = [](void* context) { ++*static_cast<std::atomic<int>*>(context); };
    for (int i = 0; i < 10; ++i) dispatch_async_f(queue, &count, bump);
    dispatch_sync_f(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), &count, bump);
    EXPECT_TRUE(WaitFor(count, 11));
    dispatch_release(queue);
    dispatch_async(nullptr, [] {});  // ignored
}

TEST(DispatchQueueDeathTest, SyncOnTheSerialQueueItIsRunningOnStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            dispatch_queue_t queue = dispatch_queue_create("test.self", DISPATCH_QUEUE_SERIAL);
            dispatch_sync(queue, [&] { dispatch_sync(queue, [] {}); });
        },
        "test.self.*deadlock");
}

TEST(DispatchAfterTest, RunsNotBeforeItsTimeAndInTimeOrder) {
    dispatch_queue_t queue = dispatch_queue_create("test.after", DISPATCH_QUEUE_SERIAL);
    const dispatch_time_t start = dispatch_time(DISPATCH_TIME_NOW, 0);
    std::vector<int> order;
    std::atomic<int> done{0};
    dispatch_time_t ranAt = 0;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 30 * NSEC_PER_MSEC), queue, [&] {
        order.push_back(2);
        ranAt = dispatch_time(DISPATCH_TIME_NOW, 0);
        ++done;
    });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_MSEC), queue, [&] {
        order.push_back(1);
        ++done;
    });
    dispatch_after(DISPATCH_TIME_FOREVER, queue, [&] { order.push_back(99); });
    ASSERT_TRUE(WaitFor(done, 2));
    dispatch_sync(queue, [&] {
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        EXPECT_GE(ranAt - start, static_cast<dispatch_time_t>(30 * NSEC_PER_MSEC));
    });
    dispatch_release(queue);
}

TEST(DispatchSemaphoreTest, CountsTimesOutAndReportsWakes) {
    EXPECT_EQ(dispatch_semaphore_create(-1), nullptr);
    dispatch_semaphore_t semaphore = dispatch_semaphore_create(1);
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW), 0);
    EXPECT_NE(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW), 0);
    EXPECT_NE(dispatch_semaphore_wait(semaphore, dispatch_time(DISPATCH_TIME_NOW, 10 * NSEC_PER_MSEC)), 0);
    EXPECT_EQ(dispatch_semaphore_signal(semaphore), 0);  // nobody waiting
    EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_FOREVER), 0);

    std::atomic<int> waiting{0};
    std::thread waiter([&] {
        ++waiting;
        EXPECT_EQ(dispatch_semaphore_wait(semaphore, DISPATCH_TIME_FOREVER), 0);
    });
    ASSERT_TRUE(WaitFor(waiting, 1));
    long woke = 0;
    while ((woke = dispatch_semaphore_signal(semaphore)) == 0) {
        // The waiter had not blocked yet: take the unit back and retry.
        if (dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waiter.join();
    EXPECT_TRUE(woke == 1 || woke == 0);
    dispatch_retain(semaphore);
    dispatch_release(semaphore);
    dispatch_release(semaphore);
}

TEST(DispatchOnceTest, RunsOnceWhileOthersWait) {
    dispatch_once_t once = 0;
    std::atomic<int> runs{0};
    std::atomic<bool> ready{false};
    std::vector<std::thread> threads;
    std::atomic<int> sawReady{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            dispatch_once(&once, [&] {
                ++runs;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ready = true;
            });
            if (ready.load()) ++sawReady;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(sawReady.load(), 8);  // nobody returned before the block finished

    dispatch_once_t failing = 0;
    EXPECT_THROW(dispatch_once(&failing, [] { throw std::runtime_error("first"); }), std::runtime_error);
    int second = 0;
    dispatch_once(&failing, [&] { ++second; });  // a failed initialiser may run again
    dispatch_once_f(&failing, &second, [](void* s) { ++*static_cast<int*>(s); });
    EXPECT_EQ(second, 1);
}

TEST(DispatchMainQueueTest, WorkRunsWhenTheMainThreadDrains) {
    ASSERT_TRUE(dispatch_is_main_thread());
    dispatch_main_queue_drain();  // start empty
    std::vector<int> order;
    std::atomic<int> posted{0};
    std::thread poster([&] {
        EXPECT_FALSE(dispatch_is_main_thread());
        EXPECT_EQ(dispatch_main_queue_drain(), 0u);  // only the main thread drains
        for (int i = 0; i < 3; ++i) dispatch_async(dispatch_get_main_queue(), [&, i] { order.push_back(i); });
        ++posted;
    });
    poster.join();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(dispatch_main_queue_wait(DISPATCH_TIME_NOW));
    EXPECT_EQ(dispatch_main_queue_drain(), 3u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    // Work queued by an item waits for the next drain.
    dispatch_async(dispatch_get_main_queue(), [&] {
        dispatch_async(dispatch_get_main_queue(), [&] { order.push_back(4); });
        order.push_back(3);
    });
    EXPECT_EQ(dispatch_main_queue_drain(), 1u);
    EXPECT_EQ(dispatch_main_queue_drain(), 1u);
    EXPECT_EQ(order.back(), 4);
}

TEST(DispatchMainQueueTest, SyncFromTheMainThreadRunsAtOnceAndFromOthersWaits) {
    int ran = 0;
    dispatch_sync(dispatch_get_main_queue(), [&] { ++ran; });
    EXPECT_EQ(ran, 1);

    std::atomic<bool> returned{false};
    std::thread worker([&] {
        dispatch_sync(dispatch_get_main_queue(), [&] {
            EXPECT_TRUE(dispatch_is_main_thread());
            ++ran;
        });
        returned = true;
    });
    while (!returned.load()) {
        dispatch_main_queue_wait(dispatch_time(DISPATCH_TIME_NOW, 100 * NSEC_PER_MSEC));
        dispatch_main_queue_drain();
    }
    worker.join();
    EXPECT_EQ(ran, 2);
}

TEST(DispatchMainQueueTest, WaitEndsAtDeadlineOrWake) {
    dispatch_main_queue_drain();
    EXPECT_FALSE(dispatch_main_queue_wait(dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_MSEC)));
    std::thread waker([] { dispatch_main_queue_wake(); });
    EXPECT_TRUE(dispatch_main_queue_wait(DISPATCH_TIME_FOREVER));
    waker.join();
    EXPECT_FALSE(dispatch_main_queue_wait(DISPATCH_TIME_NOW));  // the wake was used up
}

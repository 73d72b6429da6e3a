#include "Fake/Common/CFakeCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A listener that records what reached it.
class Listener : public CCallbackBase {
public:
    explicit Listener(int expectedId = 0) { m_iCallback = expectedId; }
    ~Listener() {
        CFakeCallbacks::Get()->UnregisterCallback(this);
        CFakeCallbacks::Get()->UnregisterCallResult(this, 0);
    }
    void Run(void* param) override {
        ++callbacks;
        lastParam = param;
        if (onRun) onRun();
    }
    void Run(void* param, bool ioFailure, SteamAPICall_t call) override {
        ++callResults;
        lastParam = param;
        lastFailure = ioFailure;
        lastCall = call;
        if (onRun) onRun();
    }
    int GetCallbackSizeBytes() override { return 4; }
    uint8 Flags() const { return m_nCallbackFlags; }

    int callbacks = 0;
    int callResults = 0;
    void* lastParam = nullptr;
    bool lastFailure = false;
    SteamAPICall_t lastCall = 0;
    std::function<void()> onRun;
};

void* Payload(int value) {
    auto* p = static_cast<int*>(std::malloc(sizeof(int)));
    *p = value;
    return p;
}

// Each test starts from an empty queue: a run delivers or parks what is
// left, then records nobody listens to are collected away.
class CFakeCallbacksTest : public testing::Test {
protected:
    CFakeCallbacks& reg = *CFakeCallbacks::Get();
    void SetUp() override { Drain(); }
    void TearDown() override { Drain(); }
    void Drain() {
        reg.RunCallbacks();
        reg.RunCallbacks();
        ASSERT_EQ(reg.QueuedCount(), 0u) << "a test left a call result nobody collects";
    }
};

TEST_F(CFakeCallbacksTest, CallbacksReachEveryListenerInQueueOrderAndUnheardOnesAreDropped) {
    Listener a, b;
    std::vector<int> order;
    a.onRun = [&] { order.push_back(*static_cast<int*>(a.lastParam)); };
    reg.RegisterCallback(&a, 704);
    reg.RegisterCallback(&b, 704);
    EXPECT_TRUE(a.Flags() & 1);
    reg.QueueCallback(704, Payload(1));
    reg.QueueCallback(704, Payload(2));
    reg.QueueCallback(331, Payload(3));  // nobody listens
    reg.RunCallbacks();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(b.callbacks, 2);
    reg.RunCallbacks();  // purge: all three were delivered (or heard by nobody)
    EXPECT_EQ(reg.QueuedCount(), 0u);
    reg.UnregisterCallback(&a);
    EXPECT_FALSE(a.Flags() & 1);
    reg.QueueCallback(704, nullptr);
    reg.RunCallbacks();
    EXPECT_EQ(a.callbacks, 2);
    EXPECT_EQ(b.callbacks, 3);
    EXPECT_EQ(b.lastParam, nullptr);  // a null payload is delivered as null
}

TEST_F(CFakeCallbacksTest, ACallResultWaitsForItsListenerThenFiresOnce) {
    const SteamAPICall_t handle = reg.QueueCallResultImmediately(504, Payload(7));
    EXPECT_NE(handle, 0u);
    reg.RunCallbacks();
    reg.RunCallbacks();
    EXPECT_EQ(reg.QueuedCount(), 1u);  // no listener yet: stays queued
    bool failed = true;
    EXPECT_TRUE(reg.IsAPICallCompleted(handle, &failed));
    EXPECT_FALSE(failed);
    Listener wrongId(513), rightId(504);
    reg.RegisterCallResult(&wrongId, handle);
    reg.RegisterCallResult(&rightId, handle);
    reg.RunCallbacks();
    EXPECT_EQ(rightId.callResults, 1);
    EXPECT_EQ(rightId.lastCall, handle);
    EXPECT_EQ(*static_cast<int*>(rightId.lastParam), 7);
    EXPECT_EQ(wrongId.callResults, 0);
    EXPECT_FALSE(rightId.Flags() & 1);  // fired once: unregistered
    EXPECT_FALSE(wrongId.Flags() & 1);
    reg.RunCallbacks();
    EXPECT_EQ(rightId.callResults, 1);
    EXPECT_FALSE(reg.IsAPICallCompleted(handle, &failed));
    EXPECT_TRUE(failed);
}

TEST_F(CFakeCallbacksTest, ACallResultWithoutItsListenerGoesToCallbackListenersOfItsId) {
    Listener a;
    reg.RegisterCallback(&a, 342);
    reg.QueueCallResult(342, CFakeCallbacks::NextAPICall(), Payload(5), true);
    reg.RunCallbacks();
    EXPECT_EQ(a.callbacks, 1);
    reg.RunCallbacks();
    EXPECT_EQ(reg.QueuedCount(), 0u);
}

TEST_F(CFakeCallbacksTest, GetAPICallResultCopiesOnlyForTheExpectedId) {
    const SteamAPICall_t handle = reg.QueueCallResultImmediately(513, Payload(0x01020304));
    int out = 0;
    bool failed = false;
    EXPECT_TRUE(reg.GetAPICallResult(handle, &out, sizeof out, 504, &failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(reg.GetAPICallResult(handle, &out, sizeof out, 513, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(out, 0x01020304);
    EXPECT_FALSE(reg.GetAPICallResult(handle + 1000, &out, sizeof out, 513, &failed));
    EXPECT_TRUE(failed);
    // A null payload is never copied.
    const SteamAPICall_t empty = reg.QueueCallResultImmediately(513, nullptr);
    EXPECT_TRUE(reg.GetAPICallResult(empty, &out, sizeof out, 513, &failed));
    EXPECT_TRUE(failed);
    Listener collector(513);
    reg.RegisterCallResult(&collector, empty);
    reg.RunCallbacks();
    EXPECT_EQ(collector.callResults, 1);
    EXPECT_EQ(collector.lastParam, nullptr);
}

TEST_F(CFakeCallbacksTest, RecordsQueuedByAListenerWaitForTheNextRun) {
    Listener a;
    a.onRun = [&] {
        if (a.callbacks == 1) reg.QueueCallback(704, nullptr);
    };
    reg.RegisterCallback(&a, 704);
    reg.QueueCallback(704, nullptr);
    reg.RunCallbacks();
    EXPECT_EQ(a.callbacks, 1);
    reg.RunCallbacks();
    EXPECT_EQ(a.callbacks, 2);
}

TEST_F(CFakeCallbacksTest, AListenerRemovingAnotherDuringTheVisitSkipsIt) {
    // The visit runs over a copy, but an object that left the live set is
    // not called: it may already be gone.
    auto* victim = new Listener;
    Listener killer;
    killer.onRun = [&] {
        delete victim;
        victim = nullptr;
    };
    reg.RegisterCallback(&killer, 704);
    reg.RegisterCallback(victim, 704);
    reg.QueueCallback(704, nullptr);
    reg.RunCallbacks();
    EXPECT_EQ(killer.callbacks, 1);
    EXPECT_EQ(victim, nullptr);
}

TEST_F(CFakeCallbacksTest, ANestedRunDeliversEachRecordOnce) {
    Listener a, b;
    a.onRun = [&] { reg.RunCallbacks(); };
    reg.RegisterCallback(&a, 704);
    reg.RegisterCallback(&b, 1005);
    reg.QueueCallback(704, nullptr);
    reg.QueueCallback(1005, nullptr);
    reg.RunCallbacks();
    EXPECT_EQ(a.callbacks, 1);
    EXPECT_EQ(b.callbacks, 1);
}

TEST_F(CFakeCallbacksTest, TheFirstRegistrationOfAnObjectWins) {
    Listener a;
    reg.RegisterCallback(&a, 331);
    reg.RegisterCallback(&a, 333);
    reg.UnregisterCallback(&a);  // leaves the 331 set only
    reg.QueueCallback(331, nullptr);
    reg.QueueCallback(333, nullptr);
    reg.RunCallbacks();
    EXPECT_EQ(a.callbacks, 1);
    reg.UnregisterCallback(&a);  // twice: nothing happens
    Listener never;
    reg.UnregisterCallback(&never);
    reg.UnregisterCallResult(&never, 9);
}

TEST(CFakeCallbacksHandles, NextAPICallIncreasesByOneAcrossThreads) {
    const SteamAPICall_t first = CFakeCallbacks::NextAPICall();
    EXPECT_GE(first, 1u);
    std::vector<std::thread> threads;
    std::vector<std::vector<SteamAPICall_t>> got(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&got, t] {
            for (int i = 0; i < 1000; ++i) got[t].push_back(CFakeCallbacks::NextAPICall());
        });
    for (auto& t : threads) t.join();
    std::vector<SteamAPICall_t> all;
    for (auto& g : got) all.insert(all.end(), g.begin(), g.end());
    std::sort(all.begin(), all.end());
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], first + 1 + i);
}

// Producers on eight threads while the game thread drains: every record
// reaches the listener exactly once.
TEST_F(CFakeCallbacksTest, EightThreadsQueueWhileRunCallbacksDrains) {
    Listener a;
    std::atomic<long> sum{0};
    a.onRun = [&] { sum += *static_cast<int*>(a.lastParam); };
    reg.RegisterCallback(&a, 1005);
    constexpr int kPerThread = 2000;
    std::atomic<int> producing{8};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 1; i <= kPerThread; ++i) reg.QueueCallback(1005, Payload(i));
            --producing;
        });
    while (producing > 0) reg.RunCallbacks();
    for (auto& t : threads) t.join();
    reg.RunCallbacks();
    EXPECT_EQ(a.callbacks, 8 * kPerThread);
    EXPECT_EQ(sum.load(), 8L * kPerThread * (kPerThread + 1) / 2);
}

}  // namespace

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoMessageBroadcaster.h"

using namespace vorn;

namespace {

struct LocalPool {
    explicit LocalPool(std::size_t size = 1024 * 1024)
        : buffer(new unsigned char[size]), heap(buffer.get(), size, VoMemoryHeap::VoHeapInitialiser("test", 32)) {}
    std::unique_ptr<unsigned char[]> buffer;
    VoMemoryHeap heap;
};

std::atomic<int> g_livePauses{0};

struct Pause : VoBroadcastableMessage<Pause> {
    Pause() { ++g_livePauses; }
    explicit Pause(int v) : value(v) { ++g_livePauses; }
    Pause(const Pause& other) : VoBroadcastableMessage<Pause>(other), value(other.value) { ++g_livePauses; }
    ~Pause() override { --g_livePauses; }
    const char* getId() const override { return "Pause"; }
    int value = 0;
};

struct Big : VoBroadcastableMessage<Big> {
    const char* getId() const override { return "Big"; }
    char payload[512] = {};
};

// Values that reached one queue, in dispatch order.
std::vector<int> received(VoMessageQueue& queue) {
    std::vector<int> values;
    while (VoMessage* head = queue.peek()) {
        values.push_back(static_cast<Pause*>(head)->value);
        queue.pop();
    }
    return values;
}

}  // namespace

TEST(VoMessageBroadcaster, InterestsAreKeptOncePerPair) {
    LocalPool pool;
    VoMessageBroadcaster broadcaster("mb_interest", 16, 4096, pool.heap);
    EXPECT_EQ(broadcaster.registerInterest("q1", "Pause"), VO_EOK);
    EXPECT_EQ(broadcaster.registerInterest("q1", "Pause"), VO_EOK);
    EXPECT_EQ(broadcaster.getInterestCount(), 1u);
    EXPECT_EQ(broadcaster.registerInterest("q2", "Pause"), VO_EOK);
    EXPECT_EQ(broadcaster.registerInterest("q1", "Resume"), VO_EOK);
    EXPECT_EQ(broadcaster.getInterestCount(), 3u);
    EXPECT_EQ(broadcaster.deregisterInterest("q1", "Pause"), VO_EOK);
    EXPECT_EQ(broadcaster.deregisterInterest("q1", "Pause"), VO_EOK);
    EXPECT_EQ(broadcaster.getInterestCount(), 2u);

    const std::string longest(63, 'n');
    const std::string tooLong(64, 'n');
    const std::string farTooLong(65, 'n');
    struct Case {
        const char* queue;
        const char* message;
        VOerrno expected;
    };
    const Case cases[] = {
        {nullptr, "Pause", VO_EINVAL},
        {"q1", nullptr, VO_EINVAL},
        {farTooLong.c_str(), "Pause", VO_EINVAL},
        {"q1", farTooLong.c_str(), VO_EINVAL},
        // 64 characters would be cut to 63 and could name something else.
        {tooLong.c_str(), "Pause", VO_EINVAL},
        {longest.c_str(), longest.c_str(), VO_EOK},
    };
    for (const Case& c : cases) {
        VoErrnoCatch caught;
        EXPECT_EQ(broadcaster.registerInterest(c.queue, c.message), c.expected);
        EXPECT_EQ(broadcaster.deregisterInterest(c.queue, c.message), c.expected);
        EXPECT_EQ(caught.m_errno, c.expected);
    }
    EXPECT_EQ(broadcaster.getInterestCount(), 2u);
}

TEST(VoMessageBroadcaster, DispatchCopiesIntoEveryInterestedQueue) {
    LocalPool pool;
    VoMessageBroadcaster broadcaster("mb_fanout", 16, 4096, pool.heap);
    VoMessageBroadcasterHandle handle("mb_fanout");
    ASSERT_EQ(handle.it(), &broadcaster);
    {
        VoMessageQueue q1(pool.heap, "mb_q1", 4096);
        VoMessageQueue q2(pool.heap, "mb_q2", 4096);
        VoMessageQueue other(pool.heap, "mb_other", 4096);
        broadcaster.registerInterest("mb_q1", "Pause");
        broadcaster.registerInterest("mb_q2", "Pause");
        broadcaster.registerInterest("mb_other", "Resume");
        broadcaster.registerInterest("mb_missing", "Pause");  // no such queue: skipped

        ASSERT_EQ(broadcaster.broadcast(Pause(1)), VO_EOK);
        ASSERT_EQ(broadcaster.broadcast(Pause(2)), VO_EOK);
        EXPECT_TRUE(q1.isEmpty());  // nothing moves before dispatch
        EXPECT_EQ(broadcaster.dispatch(), VO_EOK);
        EXPECT_EQ(received(q1), (std::vector<int>{1, 2}));
        EXPECT_EQ(received(q2), (std::vector<int>{1, 2}));
        EXPECT_TRUE(other.isEmpty());
        EXPECT_EQ(broadcaster.getPeakDispatchCount(), 2u);
        EXPECT_GT(broadcaster.getPeakMemoryUsed(), 0u);
        EXPECT_EQ(broadcaster.getMessageMemory().getSizeUsed(), 0u);

        // Immediate: straight into the queues, no dispatch needed.
        Pause now(3);
        EXPECT_EQ(broadcaster.broadcastImmediate(now), VO_EOK);
        EXPECT_EQ(received(q1), std::vector<int>{3});
        EXPECT_EQ(received(q2), std::vector<int>{3});
    }
    // Queues gone: delivery finds nobody and still frees the copy.
    ASSERT_EQ(broadcaster.broadcast(Pause(4)), VO_EOK);
    broadcaster.dispatch();
    EXPECT_EQ(broadcaster.getMessageMemory().getSizeUsed(), 0u);
    EXPECT_EQ(broadcaster.getPeakDispatchCount(), 2u);
    EXPECT_EQ(g_livePauses.load(), 0);
}

TEST(VoMessageBroadcaster, AFullQueueDoesNotStopTheOthers) {
    LocalPool pool;
    VoMessageBroadcaster broadcaster("mb_full", 64, 8192, pool.heap);
    VoMessageQueue small(pool.heap, "mb_small", 256, 1024);
    VoMessageQueue large(pool.heap, "mb_large", 16384, 1024);
    broadcaster.registerInterest("mb_small", "Pause");
    broadcaster.registerInterest("mb_large", "Pause");
    for (int i = 0; i < 20; ++i) ASSERT_EQ(broadcaster.broadcast(Pause(i)), VO_EOK);
    {
        VoErrnoCatch caught;
        EXPECT_EQ(broadcaster.dispatch(), VO_EOK);
        EXPECT_EQ(caught.m_errno, VO_ENOMEM);  // recorded by the small queue
    }
    const std::vector<int> all = received(large);
    EXPECT_EQ(all.size(), 20u);
    const std::vector<int> some = received(small);
    EXPECT_FALSE(some.empty());
    EXPECT_LT(some.size(), 20u);
    for (std::size_t i = 0; i < some.size(); ++i) EXPECT_EQ(some[i], static_cast<int>(i));
}

TEST(VoMessageBroadcaster, RefusalsFreeTheCopy) {
    LocalPool pool;
    {
        // Message memory too small for the message: VO_EINVAL.
        VoMessageBroadcaster broadcaster("mb_refuse", 4, 256, pool.heap);
        VoErrnoCatch caught;
        EXPECT_EQ(broadcaster.broadcast(Big()), VO_EINVAL);
        EXPECT_EQ(caught.m_errno, VO_EINVAL);
        // Four pending nodes: the fifth broadcast is refused and its copy freed.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(broadcaster.broadcast(Pause(i)), VO_EOK);
        EXPECT_EQ(broadcaster.broadcast(Pause(5)), VO_ENOMEM);
        EXPECT_EQ(g_livePauses.load(), 4);
        // The ring takes the refused copy's room back behind the older ones.
        broadcaster.dispatch();
        EXPECT_EQ(broadcaster.getMessageMemory().getSizeUsed(), 0u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(broadcaster.broadcast(Pause(i)), VO_EOK);
        // Destroyed with pending messages: freed, not delivered.
        VoMessageQueue queue(pool.heap, "mb_refuse_q", 4096);
        broadcaster.registerInterest("mb_refuse_q", "Pause");
        EXPECT_TRUE(queue.isEmpty());
    }
    EXPECT_EQ(g_livePauses.load(), 0);
    EXPECT_EQ(pool.heap.getSizeUsed(), 0u);
}

namespace {

constexpr int kBroadcasters = 4;
constexpr int kBroadcastsPerThread = 12500;

class PerSenderOrder {
public:
    VoDispatchAction onPause(VoMessage& message) {
        const int value = static_cast<Pause&>(message).value;
        const int sender = value / kBroadcastsPerThread;
        const int sequence = value % kBroadcastsPerThread;
        if (sequence != next[sender]) ++outOfOrder;
        next[sender] = sequence + 1;
        ++count;
        return dispatchContinue;
    }
    std::array<int, kBroadcasters> next{};
    int outOfOrder = 0;
    int count = 0;
};

}  // namespace

// Senders on several threads while the owner dispatches into two queues,
// each drained by its own thread: every message once per queue, in the
// order each sender broadcast it. The queues can hold all the traffic, so
// no copy is refused.
TEST(VoMessageBroadcaster, ConcurrentBroadcastsKeepEachSendersOrder) {
    LocalPool pool(8 * 1024 * 1024);
    VoMessageBroadcaster broadcaster("mb_threads", 256, 16 * 1024, pool.heap);
    VoMessageQueue q1(pool.heap, "mb_threads_q1", 3 * 1024 * 1024, 4096);
    VoMessageQueue q2(pool.heap, "mb_threads_q2", 3 * 1024 * 1024, 4096);
    broadcaster.registerInterest("mb_threads_q1", "Pause");
    broadcaster.registerInterest("mb_threads_q2", "Pause");
    PerSenderOrder order1;
    PerSenderOrder order2;
    ASSERT_EQ(q1.bind<Pause>(&order1, &PerSenderOrder::onPause), VO_EOK);
    ASSERT_EQ(q2.bind<Pause>(&order2, &PerSenderOrder::onPause), VO_EOK);

    constexpr int kTotal = kBroadcasters * kBroadcastsPerThread;
    std::atomic<int> sendersDone{0};
    std::atomic<int> refusals{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kBroadcasters; ++s) {
        senders.emplace_back([&, s] {
            VoMessageBroadcasterHandle handle("mb_threads");
            VoMessageBroadcaster* target = handle.it();
            if (target) {
                for (int i = 0; i < kBroadcastsPerThread; ++i) {
                    const Pause message(s * kBroadcastsPerThread + i);
                    // Full broadcaster memory or pending list: wait for the owner.
                    while (target->broadcast(message) != VO_EOK) {
                        refusals.fetch_add(1, std::memory_order_relaxed);
                        std::this_thread::yield();
                    }
                }
            }
            sendersDone.fetch_add(1);
        });
    }
    auto consume = [](VoMessageQueue& queue, PerSenderOrder& order) {
        while (order.count < kTotal)
            if (queue.wait(1000) == VO_EOK) queue.dispatch();
    };
    std::thread consumer1(consume, std::ref(q1), std::ref(order1));
    std::thread consumer2(consume, std::ref(q2), std::ref(order2));

    while (sendersDone.load() < kBroadcasters) broadcaster.dispatch();
    broadcaster.dispatch();  // whatever the last senders appended

    for (std::thread& t : senders) t.join();
    consumer1.join();
    consumer2.join();
    EXPECT_EQ(order1.count, kTotal);
    EXPECT_EQ(order2.count, kTotal);
    EXPECT_EQ(order1.outOfOrder, 0);
    EXPECT_EQ(order2.outOfOrder, 0);
    EXPECT_EQ(broadcaster.getMessageMemory().getSizeUsed(), 0u);
    EXPECT_EQ(g_livePauses.load(), 0);
}

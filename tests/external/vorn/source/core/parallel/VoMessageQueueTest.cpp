#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoMessageQueue.h"

using namespace vorn;

namespace {

struct LocalPool {
    explicit LocalPool(std::size_t size = 1024 * 1024)
        : buffer(new unsigned char[size]), heap(buffer.get(), size, VoMemoryHeap::VoHeapInitialiser("test", 32)) {}
    std::unique_ptr<unsigned char[]> buffer;
    VoMemoryHeap heap;
};

// Counts live copies, so a test sees every copy destroyed exactly once.
std::atomic<int> g_liveMessages{0};

struct Tick : VoMessage {
    Tick() { ++g_liveMessages; }
    explicit Tick(int v) : value(v) { ++g_liveMessages; }
    Tick(const Tick& other) : VoMessage(other), value(other.value) { ++g_liveMessages; }
    ~Tick() override { --g_liveMessages; }
    const char* getId() const override { return "Tick"; }
    int value = 0;
};

struct Tock : VoMessage {
    const char* getId() const override { return "Tock"; }
    char payload[40] = {};
};

class Recorder {
public:
    VoDispatchAction onTick(VoMessage& message) {
        const int value = static_cast<Tick&>(message).value;
        seen.push_back(value);
        if (value == deferValue && !deferredOnce) {
            deferredOnce = true;
            seen.pop_back();
            return dispatchDefer;
        }
        if (value == stopValue) return dispatchStop;
        return dispatchContinue;
    }
    VoDispatchAction other(VoMessage&) {
        ++otherCalls;
        return dispatchContinue;
    }
    std::vector<int> seen;
    int deferValue = -1;
    int stopValue = -1;
    bool deferredOnce = false;
    int otherCalls = 0;
};

std::vector<int> drainValues(VoMessageQueue& queue) {
    std::vector<int> values;
    while (VoMessage* head = queue.peek()) {
        values.push_back(static_cast<Tick*>(head)->value);
        queue.pop();
    }
    return values;
}

}  // namespace

TEST(VoMessageQueue, MemoryIsSplitSixToFour) {
    LocalPool pool;
    {
        VoMessageQueue queue(pool.heap, "mq_split", 10000);
        EXPECT_EQ(queue.getMessageMemory().getSize(), 6000u);
        EXPECT_EQ(queue.getHandlerMemory().getSize(), 4000u);
    }
    {
        VoMessageQueue queue(pool.heap, "mq_split_2", 3000, 1000);
        EXPECT_EQ(queue.getMessageMemory().getSize(), 3000u);
        EXPECT_EQ(queue.getHandlerMemory().getSize(), 1000u);
    }
    {
        // The whole pool: 6/10 of its largest block, then all that is left.
        const std::size_t largest = pool.heap.getLargestFreeBlock(1);
        VoMessageQueue queue(pool.heap, "mq_split_3");
        EXPECT_EQ(queue.getMessageMemory().getSize(), largest * 6 / 10);
        EXPECT_GT(queue.getHandlerMemory().getSize(), 0u);
        Recorder recorder;
        EXPECT_EQ(queue.bind<Tick>(&recorder, &Recorder::onTick), VO_EOK);
        EXPECT_EQ(queue.push(Tick(1)), VO_EOK);
        queue.dispatch();
        EXPECT_EQ(recorder.seen, std::vector<int>{1});
    }
    EXPECT_EQ(pool.heap.getSizeUsed(), 0u);
}

TEST(VoMessageQueue, PoolNamesKeepThirtyOneCharacters) {
    LocalPool pool;
    const char* name = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40 characters
    ASSERT_EQ(std::strlen(name), 40u);
    VoMessageQueue queue(pool.heap, name, 4096);
    EXPECT_STREQ(queue.getMessageMemory().getName(), "MQ - abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ(queue.getHandlerMemory().getName(), "HM - abcdefghijklmnopqrstuvwxyz");
    VoMessageQueue shortName(pool.heap, "mq_names", 4096);
    EXPECT_STREQ(shortName.getMessageMemory().getName(), "MQ - mq_names");
}

TEST(VoMessageQueue, HandleFindsTheQueueOnlyWhileItLives) {
    LocalPool pool;
    VoMessageQueueHandle before("mq_handle");
    EXPECT_EQ(before.it(), nullptr);
    {
        VoMessageQueue queue(pool.heap, "mq_handle", 4096);
        VoMessageQueueHandle found("mq_handle");
        EXPECT_EQ(found.it(), &queue);
        EXPECT_EQ(before.it(), nullptr);  // looked up once, at construction
    }
    VoMessageQueueHandle after("mq_handle");
    EXPECT_EQ(after.it(), nullptr);
}

TEST(VoMessageQueue, DispatchFollowsTheHandlersAnswer) {
    struct Case {
        const char* what;
        int deferValue;
        int stopValue;
        std::vector<int> firstDispatch;
        std::vector<int> leftQueued;
        bool signalled;  // only a look at an empty queue clears the signal
    };
    const Case cases[] = {
        {"continue", -1, -1, {1, 2, 3}, {}, false},
        {"defer M2", 2, -1, {1}, {2, 3}, true},
        {"stop at M2", -1, 2, {1, 2}, {3}, true},
        {"stop at last", -1, 3, {1, 2, 3}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalPool pool;
        VoMessageQueue queue(pool.heap, "mq_actions", 4096);
        Recorder recorder;
        recorder.deferValue = c.deferValue;
        recorder.stopValue = c.stopValue;
        ASSERT_EQ(queue.bind<Tick>(&recorder, &Recorder::onTick), VO_EOK);
        for (int i = 1; i <= 3; ++i) ASSERT_EQ(queue.push(Tick(i)), VO_EOK);
        queue.dispatch();
        EXPECT_EQ(recorder.seen, c.firstDispatch);
        EXPECT_EQ(queue.poll(), c.signalled ? VO_EOK : VO_ETIMEDOUT);
        if (c.deferValue > 0) {
            // The next dispatch starts with the deferred message.
            queue.dispatch();
            EXPECT_EQ(recorder.seen, (std::vector<int>{1, 2, 3}));
        } else {
            EXPECT_EQ(drainValues(queue), c.leftQueued);
        }
        EXPECT_TRUE(queue.isEmpty());
    }
    EXPECT_EQ(g_liveMessages.load(), 0);
}

TEST(VoMessageQueue, FullMemoryRefusesAndKeepsWhatIsQueued) {
    LocalPool pool;
    VoMessageQueue queue(pool.heap, "mq_full", 1024, 1024);
    int pushed = 0;
    VOerrno result = VO_EOK;
    {
        VoErrnoCatch caught;
        while ((result = queue.push(Tick(pushed))) == VO_EOK) ++pushed;
        EXPECT_EQ(result, VO_ENOMEM);
        EXPECT_EQ(caught.m_errno, VO_ENOMEM);
    }
    ASSERT_GT(pushed, 4);
    EXPECT_EQ(queue.push(Tick(-1)), VO_ENOMEM);  // still full: nothing dropped
    std::vector<int> expected;
    for (int i = 0; i < pushed; ++i) expected.push_back(i);
    EXPECT_EQ(drainValues(queue), expected);
    EXPECT_EQ(queue.getMessageMemory().getSizeUsed(), 0u);
    // Room again after draining; mixed sizes share the ring.
    EXPECT_EQ(queue.push(Tock()), VO_EOK);
    EXPECT_EQ(queue.push(Tick(7)), VO_EOK);
    queue.flush();
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.poll(), VO_ETIMEDOUT);
    EXPECT_EQ(g_liveMessages.load(), 0);
}

TEST(VoMessageQueue, SignalStaysUpUntilTheQueueIsFoundEmpty) {
    LocalPool pool;
    VoMessageQueue queue(pool.heap, "mq_signal", 4096);
    Recorder recorder;
    ASSERT_EQ(queue.bind<Tick>(&recorder, &Recorder::onTick), VO_EOK);
    EXPECT_EQ(queue.poll(), VO_ETIMEDOUT);
    EXPECT_EQ(queue.wait(1), VO_ETIMEDOUT);
    ASSERT_EQ(queue.push(Tick(1)), VO_EOK);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(queue.poll(), VO_EOK);  // manual reset: nothing consumed
    EXPECT_EQ(queue.wait(VO_INFINITE), VO_EOK);
    EXPECT_TRUE(queue == queue.getWaitableHandle());
    queue.dispatch();
    EXPECT_EQ(queue.poll(), VO_ETIMEDOUT);
    ASSERT_EQ(queue.push(Tick(2)), VO_EOK);
    EXPECT_TRUE(queue.pop());
    EXPECT_EQ(queue.poll(), VO_ETIMEDOUT);
    EXPECT_FALSE(queue.pop());
}

TEST(VoMessageQueue, HandlersAreBoundByNameAndReplaced) {
    LocalPool pool;
    VoMessageQueue queue(pool.heap, "mq_bind", 4096);
    Recorder first;
    Recorder second;
    ASSERT_EQ(queue.bind<Tick>(&first, &Recorder::onTick), VO_EOK);
    const std::size_t usedWithOne = queue.getHandlerMemory().getSizeUsed();
    ASSERT_EQ(queue.bind<Tick>(&second, &Recorder::onTick), VO_EOK);
    // The replaced handler's record went back: one record in use, one entry.
    EXPECT_EQ(queue.getHandlerMemory().getSizeUsed(), usedWithOne);
    EXPECT_EQ(queue.getHandlerCount(), 1u);
    ASSERT_EQ(queue.bind<Tock>(&first, &Recorder::other), VO_EOK);

    queue.push(Tick(5));
    queue.push(Tock());
    queue.dispatch();
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(second.seen, std::vector<int>{5});
    EXPECT_EQ(first.otherCalls, 1);

    // Without a handler the message is destroyed silently.
    queue.removeHandler("Tick");
    queue.removeHandler("Tick");
    queue.push(Tick(6));
    queue.dispatch();
    EXPECT_EQ(second.seen, std::vector<int>{5});
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(g_liveMessages.load(), 0);
    queue.removeHandler("Tock");
    EXPECT_EQ(queue.getHandlerCount(), 0u);
}

namespace {

class Base {
public:
    virtual ~Base() = default;
    virtual VoDispatchAction handle(VoMessage&) {
        base = true;
        return dispatchContinue;
    }
    bool base = false;
};
class Derived : public Base {
public:
    VoDispatchAction handle(VoMessage&) override {
        derived = true;
        return dispatchContinue;
    }
    bool derived = false;
};

// Posts a follow-up from inside its handler: handlers run without the lock.
class Echo {
public:
    explicit Echo(VoMessageQueue& q) : queue(q) {}
    VoDispatchAction onTick(VoMessage& message) {
        const int value = static_cast<Tick&>(message).value;
        seen.push_back(value);
        if (value < 3) {
            EXPECT_EQ(queue.push(Tick(value + 1)), VO_EOK);
        }
        return dispatchContinue;
    }
    VoMessageQueue& queue;
    std::vector<int> seen;
};

}  // namespace

TEST(VoMessageQueue, VirtualHandlersAndPushesFromHandlers) {
    LocalPool pool;
    VoMessageQueue queue(pool.heap, "mq_virtual", 4096);
    Derived derived;
    ASSERT_EQ(queue.bind<Tock>(static_cast<Base*>(&derived), &Base::handle), VO_EOK);
    queue.push(Tock());
    queue.dispatch();
    EXPECT_TRUE(derived.derived);
    EXPECT_FALSE(derived.base);

    Echo echo(queue);
    ASSERT_EQ(queue.bind<Tick>(&echo, &Echo::onTick), VO_EOK);
    queue.push(Tick(1));
    queue.dispatch();
    EXPECT_EQ(echo.seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(queue.isEmpty());
}

namespace {

// Pushes to its queue when destroyed: run by the flush in the queue's
// destructor, it sees the queue already closed.
struct Witness : VoMessage {
    const char* getId() const override { return "Witness"; }
    VoMessageQueue* queue = nullptr;
    VOerrno* pushResult = nullptr;
    bool* peekNull = nullptr;
    ~Witness() override {
        if (!queue) return;
        *pushResult = queue->push(Tick(1));
        *peekNull = queue->peek() == nullptr && queue->isEmpty() && !queue->pop();
    }
};

}  // namespace

TEST(VoMessageQueue, ClosedQueueRefusesEverything) {
    LocalPool pool;
    VOerrno pushResult = VO_EOK;
    bool peekNull = false;
    {
        auto queue = std::make_unique<VoMessageQueue>(pool.heap, "mq_closed", 4096);
        Witness witness;
        witness.queue = queue.get();
        witness.pushResult = &pushResult;
        witness.peekNull = &peekNull;
        ASSERT_EQ(queue->push(witness), VO_EOK);
        witness.queue = nullptr;
        ASSERT_EQ(queue->push(Tick(9)), VO_EOK);
        queue.reset();
    }
    EXPECT_EQ(pushResult, VO_EDOOFUS);
    EXPECT_TRUE(peekNull);
    EXPECT_EQ(g_liveMessages.load(), 0);
    EXPECT_EQ(pool.heap.getSizeUsed(), 0u);
}

namespace {

constexpr int kProducers = 8;
constexpr int kMessagesPerProducer = 100000 / kProducers;

struct Numbered : VoMessage {
    const char* getId() const override { return "Numbered"; }
    int producer = 0;
    int sequence = 0;
};

class OrderChecker {
public:
    VoDispatchAction onNumbered(VoMessage& message) {
        const Numbered& n = static_cast<Numbered&>(message);
        if (n.sequence != next[n.producer]) ++outOfOrder;
        next[n.producer] = n.sequence + 1;
        ++received;
        return dispatchContinue;
    }
    std::array<int, kProducers> next{};
    int outOfOrder = 0;
    int received = 0;
};

}  // namespace

// A small queue, so producers also meet a full queue and retry.
TEST(VoMessageQueue, ManyProducersOneConsumerEachMessageOnceInOrder) {
    LocalPool pool;
    VoMessageQueue queue(pool.heap, "mq_producers", 16 * 1024, 4096);
    OrderChecker checker;
    ASSERT_EQ(queue.bind<Numbered>(&checker, &OrderChecker::onNumbered), VO_EOK);

    std::atomic<int> fullRetries{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            VoMessageQueueHandle handle("mq_producers");
            VoMessageQueue* target = handle.it();
            ASSERT_NE(target, nullptr);
            Numbered message;
            message.producer = p;
            for (int i = 0; i < kMessagesPerProducer; ++i) {
                message.sequence = i;
                VOerrno result;
                while ((result = target->push(message)) == VO_ENOMEM) {
                    fullRetries.fetch_add(1, std::memory_order_relaxed);
                    std::this_thread::yield();
                }
                ASSERT_EQ(result, VO_EOK);
            }
        });
    }
    while (checker.received < kProducers * kMessagesPerProducer) {
        if (queue.wait(1000) == VO_EOK) queue.dispatch();
    }
    for (std::thread& t : producers) t.join();
    queue.dispatch();
    EXPECT_EQ(checker.received, kProducers * kMessagesPerProducer);
    EXPECT_EQ(checker.outOfOrder, 0);
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(checker.next[p], kMessagesPerProducer);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.getMessageMemory().getSizeUsed(), 0u);
}

TEST(VoMessageQueue, NoHandlerMemoryRefusesBindButStillCarriesMessages) {
    LocalPool pool;
    VoMessageQueue queue(pool.heap, "mq_no_handlers", 4096, 0);
    Recorder recorder;
    VoErrnoCatch caught;
    EXPECT_EQ(queue.bind<Tick>(&recorder, &Recorder::onTick), VO_ENOMEM);
    EXPECT_EQ(caught.m_errno, VO_ENOMEM);
    ASSERT_EQ(queue.push(Tick(1)), VO_EOK);
    queue.dispatch();  // no handler: destroyed silently
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(g_liveMessages.load(), 0);
}

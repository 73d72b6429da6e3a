#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "TriggerTestSupport.h"
#include "trigger/VoTriggerSubscriptionHelper.h"

using namespace triggertest;

namespace {

const char* kSystem = R"(<trigger_system>
    <gateway type="single_threaded"><params buffer_size="4096"/></gateway>
    <gateway type="multi_threaded"><params buffer_size="4096"/></gateway>
</trigger_system>)";

// Sends one notification of the named data type through the direct gateway.
void send(VoTriggerManager& manager, VoTriggerData& item, std::int32_t id, std::int32_t fire = VoTriggerFire::kStart) {
    VoTriggerDataWrapper link(&item);
    VoTriggerNotification n;
    n.id = id;
    n.type = 1;
    n.fire = fire;
    n.data = &link;
    manager.getDirect().notify(n);
}

}  // namespace

TEST(VoTriggerSubscriptionHelper, WithoutAManagerSubscribingFailsAndDispatchDoesNothing) {
    VoTriggerSubscriptionHelper helper;
    Recorder recorder;
    helper.dispatch();
    VoErrnoCatch caught;
    EXPECT_EQ(helper.subscribeByDataType(recorder.delegate(), true, true, true, "early", nullptr), VO_ENOATTR);
    EXPECT_EQ(caught.m_errno, VO_ENOATTR);
    EXPECT_EQ(helper.getGateway(), nullptr);
    EXPECT_GE(helper.getSubscriberId(), 0);
    EXPECT_EQ(helper.getSubscriptionCount(), 0u);

    // A later call, once a manager exists, succeeds.
    Fixture f;
    EXPECT_EQ(helper.subscribeByDataType(recorder.delegate(), true, true, true, "early", nullptr), VO_EOK);
    EXPECT_EQ(helper.getGateway(), &f.manager.getSingleThreaded());
}

TEST(VoTriggerSubscriptionHelper, HelpersOnTheOwnerThreadEachReceiveTheirMatchesOnce) {
    Fixture f;
    ASSERT_EQ(f.load(kSystem, true), VO_EOK);
    VoTriggerSubscriptionHelper a, b, muted;
    Recorder ra, rb, rm;
    ASSERT_EQ(a.subscribeByDataType(ra.delegate(), true, false, true, "lamp", &ra), VO_EOK);
    ASSERT_EQ(b.subscribeByDataType(rb.delegate(), true, true, true, "lamp", &rb), VO_EOK);
    ASSERT_EQ(muted.subscribeByDataType(rm.delegate(), false, false, false, "lamp", nullptr), VO_EOK);
    VoTriggerDataDummy lamp("lamp");
    f.manager.update(0.1);
    send(f.manager, lamp, 1, VoTriggerFire::kStart);
    send(f.manager, lamp, 1, VoTriggerFire::kContinue);
    a.dispatch();
    b.dispatch();
    muted.dispatch();
    EXPECT_EQ(ra.fires(), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(rb.fires(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(ra.got[0].userData, &ra);
    EXPECT_TRUE(rm.got.empty());
}

TEST(VoTriggerSubscriptionHelper, AHelperFirstUsedOnAWorkerKeepsTheMultiThreadedGateway) {
    Fixture f;
    ASSERT_EQ(f.load(kSystem, true), VO_EOK);
    VoTriggerSubscriptionHelper helper;
    Recorder recorder;
    std::thread([&] {
        EXPECT_EQ(helper.subscribeByDataType(recorder.delegate(), true, true, true, "worker", nullptr), VO_EOK);
    }).join();
    EXPECT_EQ(helper.getGateway(), &f.manager.getMultiThreaded());
    EXPECT_EQ(helper.subscribeByDataType(recorder.delegate(), true, true, true, "worker", nullptr), VO_EOK);
    EXPECT_EQ(helper.getGateway(), &f.manager.getMultiThreaded());
    EXPECT_EQ(helper.getSubscriptionCount(), 2u);
}

// A destroyed helper takes its subscriptions back: nothing points at it any
// more, and its copies no longer fill the buffer that others share.
TEST(VoTriggerSubscriptionHelper, DestroyingAHelperUnsubscribesIt) {
    Fixture f;
    // Room for exactly one copy: item, link, record and queue entry.
    ASSERT_EQ(f.load(R"(<trigger_system><gateway type="single_threaded"><params buffer_size="88"/></gateway>
                        <gateway type="multi_threaded"><params buffer_size="88"/></gateway></trigger_system>)",
                     true),
              VO_EOK);
    for (bool onWorker : {false, true}) {
        // Named afresh: clear forgets the names.
        VoTriggerDataDummy item("shared");
        Recorder dead, live;
        std::int32_t deadId = -1;
        VoTriggerSubscriptionHelper survivor;
        auto subscribeBoth = [&] {
            {
                VoTriggerSubscriptionHelper doomed;
                ASSERT_EQ(doomed.subscribeByDataType(dead.delegate(), true, true, true, "shared", nullptr), VO_EOK);
                deadId = doomed.getSubscriberId();
            }
            ASSERT_EQ(survivor.subscribeByDataType(live.delegate(), true, true, true, "shared", nullptr), VO_EOK);
        };
        if (onWorker) std::thread(subscribeBoth).join();
        else subscribeBoth();
        VoTriggerGateway* gateway = survivor.getGateway();
        f.manager.update(0.1);
        f.manager.sync();
        send(f.manager, item, 1);
        f.manager.sync();
        survivor.dispatch();
        gateway->dispatch(deadId);
        EXPECT_EQ(live.got.size(), 1u) << onWorker;
        EXPECT_TRUE(dead.got.empty()) << onWorker;
        f.manager.clear();
    }
}

// 10^4 notifications a frame from the owner while 8 threads dispatch through
// the multi-threaded gateway: every thread receives every notification
// exactly once, in order, in the frame after it was sent. Halfway through,
// each thread also subscribes a second helper, under a new data type name
// too, while the owner notifies.
TEST(VoTriggerSubscriptionHelper, EightDispatchingThreadsGetEachNotificationOnceInTheNextFrame) {
    constexpr int kThreads = 8;
    constexpr int kPerFrame = 10000;
    constexpr int kFrames = 7;
    Fixture f;
    // Each notification is copied once per subscription: 16 + 16 + 32 + 24
    // bytes (plus alignment) for every thread's helpers.
    const std::uint64_t perCopy = 96;
    const std::string system = "<trigger_system><gateway type=\"multi_threaded\"><params buffer_size=\"" +
                               std::to_string(perCopy * kPerFrame * kThreads * 2) +
                               "\"/></gateway></trigger_system>";
    ASSERT_EQ(f.load(system, true), VO_EOK);
    VoTriggerDataDummy item("stress");
    // The first sync makes a buffer current: the frame before frame 0.
    f.manager.sync();

    struct Worker {
        std::vector<std::int32_t> ids;  // what this frame's dispatch gave
        std::vector<std::int32_t> lateIds;
        bool ok = true;
        void onNotify(const VoTriggerNotification& n, void*) { ids.push_back(n.id); }
        void onLate(const VoTriggerNotification& n, void*) { lateIds.push_back(n.id); }
    };
    std::vector<Worker> workers(kThreads);
    for (Worker& w : workers) w.ids.reserve(kPerFrame);
    std::barrier frameEnd(kThreads + 1);
    std::barrier synced(kThreads + 1);
    std::atomic<int> failures{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Worker& w = workers[t];
            VoTriggerSubscriptionHelper helper, late;
            if (helper.subscribeByDataType(VoTriggerDelegate(&w, &Worker::onNotify), true, true, true, "stress",
                                           nullptr) != VO_EOK)
                failures.fetch_add(1);
            synced.arrive_and_wait();  // subscribed before the first frame
            for (int frame = 0; frame < kFrames; ++frame) {
                if (frame == kFrames / 2 &&
                    late.subscribeByDataType(VoTriggerDelegate(&w, &Worker::onLate), true, true, true, "stress",
                                             nullptr) != VO_EOK)
                    failures.fetch_add(1);
                // New names from eight threads at once.
                if (frame == kFrames / 2 &&
                    late.subscribeByDataType(VoTriggerDelegate(&w, &Worker::onLate), true, true, true,
                                             ("late_" + std::to_string(t)).c_str(), nullptr) != VO_EOK)
                    failures.fetch_add(1);
                w.ids.clear();
                helper.dispatch();
                // Frame 0 has nothing from before; later frames have exactly
                // the previous frame's notifications, in order.
                const int expected = frame == 0 ? 0 : kPerFrame;
                bool ok = static_cast<int>(w.ids.size()) == expected;
                for (int i = 0; ok && i < expected; ++i) ok = w.ids[i] == (frame - 1) * kPerFrame + i;
                if (!ok) {
                    ADD_FAILURE() << "thread " << t << " frame " << frame << " got " << w.ids.size();
                    failures.fetch_add(1);
                }
                w.lateIds.clear();
                late.dispatch();
                if (frame >= kFrames / 2 + 2 && static_cast<int>(w.lateIds.size()) != kPerFrame) {
                    ADD_FAILURE() << "late thread " << t << " frame " << frame << " got " << w.lateIds.size();
                    failures.fetch_add(1);
                }
                frameEnd.arrive_and_wait();
                synced.arrive_and_wait();
            }
        });

    synced.arrive_and_wait();
    for (int frame = 0; frame < kFrames; ++frame) {
        f.manager.update(1.0 / 60);
        for (int i = 0; i < kPerFrame; ++i) send(f.manager, item, frame * kPerFrame + i);
        frameEnd.arrive_and_wait();
        f.manager.sync();
        synced.arrive_and_wait();
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(f.manager.getMultiThreaded().getBuffer(0)->highWater, f.manager.getMultiThreaded().getBuffer(0)->capacity);
}

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "TriggerTestSupport.h"

using namespace triggertest;

namespace {

// A notification whose chain carries one dummy item per given type name.
struct Chain {
    explicit Chain(std::initializer_list<const char*> names) {
        for (const char* name : names) items.push_back(std::make_unique<VoTriggerDataDummy>(name));
        for (auto& item : items) links.emplace_back(item.get());
        for (std::size_t i = 0; i + 1 < links.size(); ++i) links[i].next = &links[i + 1];
    }
    VoTriggerNotification notification(std::int32_t id, std::int32_t type, std::int32_t fire) {
        VoTriggerNotification n;
        n.id = id;
        n.type = type;
        n.fire = fire;
        n.data = links.empty() ? nullptr : &links[0];
        return n;
    }
    std::vector<std::unique_ptr<VoTriggerDataDummy>> items;
    std::vector<VoTriggerDataWrapper> links;
};

const char* kSystem = R"(<trigger_system>
    <gateway type="single_threaded"><params buffer_size="65536"/></gateway>
    <gateway type="multi_threaded"><params buffer_size="65536"/></gateway>
</trigger_system>)";

}  // namespace

TEST(VoTriggerGatewayDirect, DeliversIdThenTypeThenEachDataTypeOnce) {
    Fixture f;
    VoTriggerGatewayDirect& direct = f.manager.getDirect();
    std::vector<std::string> order;
    struct Tagged {
        std::vector<std::string>* order;
        std::string tag;
        void onNotify(const VoTriggerNotification&, void*) { order->push_back(tag); }
    };
    Tagged byType{&order, "type"}, byId{&order, "id"}, byData{&order, "data"}, masked{&order, "masked"};
    VoTriggerData::TypeRegistry& registry = VoTriggerData::TypeRegistry::it();
    const std::int32_t repeated = registry.get("repeated", true);
    direct.subscribe(subscription(VoTriggerSubscription::kByTriggerType, 9, VoTriggerDelegate(&byType, &Tagged::onNotify)));
    direct.subscribe(subscription(VoTriggerSubscription::kByTriggerId, 4, VoTriggerDelegate(&byId, &Tagged::onNotify)));
    direct.subscribe(subscription(VoTriggerSubscription::kByDataType, repeated, VoTriggerDelegate(&byData, &Tagged::onNotify)));
    direct.subscribe(subscription(VoTriggerSubscription::kByTriggerId, 4, VoTriggerDelegate(&masked, &Tagged::onNotify),
                                  VoTriggerFire::kEnd));
    Chain chain{"repeated", "repeated", "repeated"};
    direct.notify(chain.notification(4, 9, VoTriggerFire::kStart));
    EXPECT_EQ(order, (std::vector<std::string>{"id", "type", "data"}));

    // Idle matches nothing.
    order.clear();
    direct.notify(chain.notification(4, 9, VoTriggerFire::kIdle));
    EXPECT_TRUE(order.empty());

    VoErrnoCatch caught;
    VoTriggerSubscription odd = subscription(VoTriggerSubscription::kByTriggerId, 1, VoTriggerDelegate());
    odd.kind = 3;
    EXPECT_EQ(direct.subscribe(odd), VO_ENOATTR);
    EXPECT_EQ(caught.m_errno, VO_ENOATTR);
}

TEST(VoTriggerGatewayDirect, OnlyTheFirst32DataTypesOfAChainAreHandled) {
    Fixture f;
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i) names.push_back("kind" + std::to_string(i));
    std::vector<Recorder> recorders(33);
    Chain chain{};
    for (int i = 0; i < 33; ++i) {
        const std::int32_t type = VoTriggerData::TypeRegistry::it().get(names[i].c_str(), true);
        f.manager.getDirect().subscribe(subscription(VoTriggerSubscription::kByDataType, type, recorders[i].delegate()));
        chain.items.push_back(std::make_unique<VoTriggerDataDummy>(names[i].c_str()));
    }
    for (auto& item : chain.items) chain.links.emplace_back(item.get());
    for (std::size_t i = 0; i + 1 < chain.links.size(); ++i) chain.links[i].next = &chain.links[i + 1];
    f.manager.getDirect().notify(chain.notification(1, 1, VoTriggerFire::kStart));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(recorders[i].got.size(), 1u) << i;
    EXPECT_TRUE(recorders[32].got.empty());
}

TEST(VoTriggerGatewaySingleThreaded, QueuesWithinTheFrameAndDeliversPerSubscriber) {
    Fixture f;
    ASSERT_EQ(f.load(kSystem, true), VO_EOK);
    VoTriggerGatewaySingleThreaded& gateway = f.manager.getSingleThreaded();
    Recorder mine, other;
    gateway.subscribe(subscription(VoTriggerSubscription::kByTriggerId, 3, mine.delegate(), VoTriggerFire::kAll, 100,
                                   reinterpret_cast<void*>(7)));
    gateway.subscribe(subscription(VoTriggerSubscription::kByTriggerId, 3, other.delegate(), VoTriggerFire::kEnd, 101));
    Chain chain{"payload"};

    // Before the first update nothing is current: nothing is queued.
    f.manager.getDirect().notify(chain.notification(3, 1, VoTriggerFire::kStart));
    gateway.dispatch(100);
    EXPECT_TRUE(mine.got.empty());

    f.manager.update(0.1);
    f.manager.getDirect().notify(chain.notification(3, 1, VoTriggerFire::kStart));
    gateway.dispatch(100);
    ASSERT_EQ(mine.got.size(), 1u);
    EXPECT_EQ(mine.got[0].userData, reinterpret_cast<void*>(7));
    EXPECT_EQ(mine.got[0].dataTypes.size(), 1u);
    gateway.dispatch(100);  // not consumed
    EXPECT_EQ(mine.got.size(), 2u);
    gateway.dispatch(101);  // fire mask: end only
    EXPECT_TRUE(other.got.empty());

    f.manager.update(0.1);
    gateway.dispatch(100);
    EXPECT_EQ(mine.got.size(), 2u);
}

TEST(VoTriggerGatewayMultiThreaded, FrameKIsDeliveredInFrameKPlusOneOnly) {
    Fixture f;
    ASSERT_EQ(f.load(kSystem, true), VO_EOK);
    VoTriggerGatewayMultiThreaded& gateway = f.manager.getMultiThreaded();
    Recorder first, second;
    gateway.subscribe(subscription(VoTriggerSubscription::kByTriggerType, 8, first.delegate(), VoTriggerFire::kAll, 200));
    gateway.subscribe(subscription(VoTriggerSubscription::kByTriggerType, 8, second.delegate(), VoTriggerFire::kAll, 201));
    Chain chain{};
    f.manager.sync();  // frame 0 begins
    f.manager.getDirect().notify(chain.notification(1, 8, VoTriggerFire::kStart));
    gateway.dispatch(200);
    EXPECT_TRUE(first.got.empty());
    f.manager.sync();  // frame 1
    gateway.dispatch(200);
    ASSERT_EQ(first.got.size(), 1u);
    EXPECT_TRUE(second.got.empty());
    f.manager.sync();  // frame 2
    gateway.dispatch(200);
    EXPECT_EQ(first.got.size(), 1u);

    // Reset forgets the queue and the dispatch list.
    f.manager.getDirect().notify(chain.notification(1, 8, VoTriggerFire::kStart));
    f.manager.reset();
    f.manager.sync();
    gateway.dispatch(200);
    EXPECT_EQ(first.got.size(), 1u);
}

TEST(VoTriggerGateway, TooSmallOrMissingBuffersDropSilently) {
    for (const char* system : {R"(<trigger_system><gateway type="single_threaded"><params buffer_size="40"/></gateway>
                                  <gateway type="multi_threaded"><params buffer_size="40"/></gateway></trigger_system>)",
                               R"(<trigger_system><gateway type="single_threaded"/><gateway type="multi_threaded"/></trigger_system>)"}) {
        Fixture f;
        VoErrnoCatch caught;
        ASSERT_EQ(f.load(system, true), VO_EOK);
        Recorder single, multi;
        f.manager.getSingleThreaded().subscribe(subscription(VoTriggerSubscription::kByTriggerId, 1, single.delegate(), VoTriggerFire::kAll, 5));
        f.manager.getMultiThreaded().subscribe(subscription(VoTriggerSubscription::kByTriggerId, 1, multi.delegate(), VoTriggerFire::kAll, 6));
        f.manager.update(0);
        f.manager.sync();
        caught.m_errno = VO_EOK;
        Chain chain{"x"};
        f.manager.getDirect().notify(chain.notification(1, 1, VoTriggerFire::kStart));
        f.manager.sync();
        f.manager.getSingleThreaded().dispatch(5);
        f.manager.getMultiThreaded().dispatch(6);
        EXPECT_TRUE(single.got.empty());
        EXPECT_TRUE(multi.got.empty());
        EXPECT_EQ(caught.m_errno, VO_EOK);
    }
}

TEST(VoTriggerGatewayManager, TheFirstManagerOwnsTheGatewaysOnItsThread) {
    VoTriggerGatewayManager& gateways = VoTriggerGatewayManager::it();
    {
        VoErrnoCatch caught;
        EXPECT_EQ(gateways.getManager(), nullptr);
        EXPECT_EQ(caught.m_errno, VO_EDOOFUS);
    }
    auto first = std::make_unique<Fixture>();
    {
        Fixture second;
        EXPECT_EQ(gateways.getManager(), &first->manager);
        EXPECT_EQ(gateways.getSingleThreaded(), &first->manager.getSingleThreaded());
        EXPECT_EQ(gateways.getMultiThreaded(), &first->manager.getMultiThreaded());
        VoTriggerManager* elsewhere = &first->manager;
        std::thread([&] { elsewhere = gateways.getManager(); }).join();
        EXPECT_EQ(elsewhere, nullptr);
    }
    EXPECT_EQ(gateways.getManager(), &first->manager);
    first.reset();
    EXPECT_EQ(gateways.getSingleThreaded(), nullptr);
    Fixture later;
    EXPECT_EQ(gateways.getManager(), &later.manager);
}

// The owner thread notifies without pause while other threads subscribe at
// the multi-threaded gateway: the direct gateway's maps change under the
// delivery unless it holds its lock (ThreadSanitizer reports the race).
TEST(VoTriggerGatewayDirect, NotifyAndSubscriptionsFromOtherThreadsDoNotRace) {
    Fixture f;
    ASSERT_EQ(f.load(kSystem, true), VO_EOK);
    const std::int32_t type = VoTriggerData::TypeRegistry::it().get("raced", true);
    Recorder owner;
    f.manager.getDirect().subscribe(subscription(VoTriggerSubscription::kByDataType, type, owner.delegate()));
    std::atomic<int> running{8};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                f.manager.getMultiThreaded().subscribe(subscription(VoTriggerSubscription::kByDataType, type,
                                                                    VoTriggerDelegate(), VoTriggerFire::kAll, 1000 + t));
            running.fetch_sub(1);
        });
    Chain chain{"raced"};
    int sent = 0;
    while (running.load() > 0) {
        f.manager.update(0);
        f.manager.getDirect().notify(chain.notification(1, 1, VoTriggerFire::kStart));
        ++sent;
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(owner.got.size(), static_cast<std::size_t>(sent));
    EXPECT_EQ(f.manager.getMultiThreaded().getSubscriptionCount(), 1600u);
}

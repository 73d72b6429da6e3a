#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <stdexcept>
#include <thread>

#include "TriggerTestSupport.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/types/VoValueDictionary.h"
#include "trigger/VoObjectFactory.h"

using namespace triggertest;

namespace {

struct Widget {
    virtual ~Widget() = default;
    virtual int kind() const = 0;
};
struct Params {
    int value;
};
struct Small : Widget {
    explicit Small(Params& p) : value(p.value) {}
    int kind() const override { return 1; }
    int value;
};
struct Large : Widget {
    explicit Large(Params&) {}
    int kind() const override { return 2; }
};
struct Throwing : Widget {
    explicit Throwing(Params&) { throw std::runtime_error("refused"); }
    int kind() const override { return 3; }
};

// Counts what the pool still holds.
class CountingPool : public VoMemorySystem {
public:
    CountingPool() : VoMemorySystem(VoAllocInitialiser(0, "trigger_test", nullptr)) {}
    void* allocateAligned(std::size_t size, std::size_t alignment) override {
        if (refuse) return nullptr;
        void* block = VoMemorySystem::allocateAligned(size, alignment);
        if (block) ++live;
        return block;
    }
    VOerrno deallocate(void* address) override {
        if (address) --live;
        return VoMemorySystem::deallocate(address);
    }
    int live = 0;
    bool refuse = false;
};

}  // namespace

TEST(VoTriggerData, NumberSourcesAdvanceByOneAndDataClassesFollowTheirOrder) {
    const std::int32_t a = VoTriggerType::create();
    EXPECT_EQ(VoTriggerType::create(), a + 1);
    const std::int32_t d = VoTriggerDataClass::create();
    EXPECT_EQ(VoTriggerDataClass::create(), d + 1);
    EXPECT_EQ(VoTriggerDataAuto::m_dataClass, VoTriggerDataDummy::m_dataClass + 1);
    EXPECT_EQ(VoTriggerDataAuto::m_dataSize, 32u);
}

TEST(VoTriggerData, RegistryCutsNamesNeverReusesNumbersAndNeedsAManager) {
    VoTriggerData::TypeRegistry& registry = VoTriggerData::TypeRegistry::it();
    {
        VoTriggerDataDummy early("before any manager");
        EXPECT_EQ(early.type, -1);
        EXPECT_EQ(registry.get("anything", true), -1);
    }
    Fixture fixture;
    const std::int32_t longName = registry.get("fifteen_chars_AB", true);
    EXPECT_GE(longName, 0);
    EXPECT_EQ(registry.get("fifteen_chars_AX", true), longName);
    EXPECT_EQ(registry.get("never registered", false), -1);
    const std::int32_t known = registry.get("known", true);
    EXPECT_EQ(registry.get("known", false), known);
    VoTriggerDataDummy item("known");
    EXPECT_EQ(item.type, known);

    registry.clear();
    EXPECT_EQ(registry.get("known", false), -1);
    const std::int32_t again = registry.get("known", true);
    EXPECT_GT(again, known);
    EXPECT_GT(again, longName);
}

// A second manager shares the first one's names: it neither replaces the
// map nor empties it, and the names outlive it.
TEST(VoTriggerData, ASecondManagerKeepsTheFirstManagersRegistry) {
    VoTriggerData::TypeRegistry& registry = VoTriggerData::TypeRegistry::it();
    auto first = std::make_unique<Fixture>();
    const std::int32_t alpha = registry.get("alpha", true);
    const VoTriggerData::TypeRegistry::Map* map = registry.types;
    {
        Fixture second;
        EXPECT_EQ(registry.types, map);
        EXPECT_EQ(registry.get("alpha", false), alpha);
        second.manager.clear();
        EXPECT_EQ(registry.get("alpha", false), alpha);
    }
    EXPECT_EQ(registry.get("alpha", false), alpha);
    first->manager.clear();
    EXPECT_EQ(registry.get("alpha", false), -1);
    first.reset();
    EXPECT_FALSE(registry.hasMap());
}

// Each manager on a pool of its own; the first one and its pool end first
// while the second goes on naming data types.
TEST(VoTriggerData, TheRegistryOutlivesTheManagerThatMadeIt) {
    VoTriggerData::TypeRegistry& registry = VoTriggerData::TypeRegistry::it();
    constexpr std::size_t kPoolSize = 1 << 20;
    auto firstMemory = std::make_unique<unsigned char[]>(kPoolSize);
    auto firstPool = std::make_unique<VoMemoryHeap>(firstMemory.get(), kPoolSize,
                                                    VoMemoryHeap::VoHeapInitialiser(0, "first", nullptr, 0));
    auto secondMemory = std::make_unique<unsigned char[]>(kPoolSize);
    VoMemoryHeap secondPool(secondMemory.get(), kPoolSize, VoMemoryHeap::VoHeapInitialiser(0, "second", nullptr, 0));

    auto firstOwner = std::make_unique<VoAggregatedObject>(*firstPool);
    auto first = std::make_unique<VoTriggerManager>(*firstPool, *firstOwner);
    VoAggregatedObject secondOwner(secondPool);
    std::int32_t names[40];
    {
        VoTriggerManager second(secondPool, secondOwner);
        for (int i = 0; i < 20; ++i) names[i] = registry.get(("early_" + std::to_string(i)).c_str(), true);
        first.reset();
        firstOwner.reset();
        firstPool.reset();
        std::memset(firstMemory.get(), 0xA5, kPoolSize);
        firstMemory.reset();

        for (int i = 0; i < 20; ++i) EXPECT_EQ(registry.get(("early_" + std::to_string(i)).c_str(), false), names[i]);
        // Enough new names to make the map grow.
        for (int i = 20; i < 40; ++i) names[i] = registry.get(("late_" + std::to_string(i)).c_str(), true);
        for (int i = 20; i < 40; ++i) {
            EXPECT_GT(names[i], names[i - 1]);
            EXPECT_EQ(registry.get(("late_" + std::to_string(i)).c_str(), false), names[i]);
        }
        EXPECT_EQ(registry.getUsers(), 1u);
    }
    EXPECT_FALSE(registry.hasMap()) << "the last manager frees the map";
    EXPECT_EQ(registry.get("early_0", false), -1);
}

TEST(VoObjectFactory, BindsOnceCreatesByExactNameAndReportsEachFailure) {
    CountingPool counting;
    {
        VoObjectFactory<Widget, Params> factory(counting);
        EXPECT_EQ(factory.bind<Small>("b"), VO_EOK);
        EXPECT_EQ(factory.bind<Large>("a"), VO_EOK);
        EXPECT_EQ(factory.bind<Throwing>("c"), VO_EOK);
        EXPECT_EQ(factory.bind<Large>("b"), VO_EEXIST);
        EXPECT_EQ(factory.bind<Large>(""), VO_EDOOFUS);
        EXPECT_EQ(factory.bind<Large>(nullptr), VO_EDOOFUS);
        ASSERT_EQ(factory.getCount(), 3u);
        EXPECT_STREQ(factory.getName(0), "c");
        EXPECT_STREQ(factory.getName(2), "a");

        Params params{7};
        VOerrno error = VO_EDOOFUS;
        Widget* made = factory.create("b", params, &error);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(error, VO_EOK);
        EXPECT_EQ(made->kind(), 1);  // the first binding stayed
        EXPECT_EQ(static_cast<Small*>(made)->value, 7);
        made->~Widget();
        counting.deallocate(made);

        struct Case {
            const char* name;
            VOerrno expected;
        };
        for (const Case& c : {Case{"B", VO_ENOATTR}, Case{"unknown", VO_ENOATTR}, Case{"", VO_EDOOFUS},
                              Case{nullptr, VO_EDOOFUS}}) {
            VoErrnoCatch caught;
            error = VO_EOK;
            EXPECT_EQ(factory.create(c.name, params, &error), nullptr);
            EXPECT_EQ(error, c.expected);
            EXPECT_EQ(caught.m_errno, c.expected);
        }

        const int before = counting.live;
        EXPECT_THROW(factory.create("c", params, &error), std::runtime_error);
        EXPECT_EQ(counting.live, before);

        counting.refuse = true;
        EXPECT_EQ(factory.create("a", params, &error), nullptr);
        EXPECT_EQ(error, VO_ENOMEM);
        EXPECT_EQ(factory.bind<Large>("d"), VO_ENOMEM);
        counting.refuse = false;
    }
    EXPECT_EQ(counting.live, 0);
}

TEST(VoTriggerDataWrapper, AddLinksOnlyOnce) {
    VoTriggerDataWrapper a, b, c;
    EXPECT_EQ(a.add(&b), VO_EOK);
    EXPECT_EQ(a.add(&c), VO_ENOATTR);
    EXPECT_EQ(a.next, &b);
}

// Helpers on worker threads name their data types while others do the same:
// every name gets one number and keeps it.
TEST(VoTriggerData, NamesCreatedOnSeveralThreadsAtOnceStayDistinct) {
    Fixture fixture;
    VoTriggerData::TypeRegistry& registry = VoTriggerData::TypeRegistry::it();
    constexpr int kThreads = 8, kNames = 200;
    std::vector<std::vector<std::int32_t>> numbers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i) {
                // Half of the names are shared by all threads.
                const std::string name = (i % 2 ? "t" + std::to_string(t) + "_" : std::string("all_")) + std::to_string(i);
                numbers[t].push_back(registry.get(name.c_str(), true));
            }
        });
    for (std::thread& thread : threads) thread.join();
    std::set<std::int32_t> distinct;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kNames; ++i) {
            const std::string name = (i % 2 ? "t" + std::to_string(t) + "_" : std::string("all_")) + std::to_string(i);
            EXPECT_EQ(registry.get(name.c_str(), false), numbers[t][i]);
            distinct.insert(numbers[t][i]);
        }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kNames / 2 + kThreads * kNames / 2));
}

namespace {

// What a subscriber saw of the "pickup" item of each notification.
struct PickupReader {
    void onNotify(const VoTriggerNotification& notification, void*) {
        std::string seen;
        VoTriggerData* item = notification.getData("pickup", 0);
        if (!item || item->getDataClass() != VoTriggerDataAuto::m_dataClass) {
            got.push_back("no pickup");
            return;
        }
        const auto* pickup = static_cast<const VoTriggerDataAuto*>(item);
        for (const char* key : {"points", "label", "missing"}) {
            char text[32] = "-";
            if (const VoVariant* value = pickup->getValue(key)) value->getAsString(text, sizeof text);
            seen += std::string(key) + "=" + text + " ";
        }
        const VoVariant* colour = pickup->getValue("colour");
        const VoValueDictionary* nested = colour ? colour->getValueIf<VoValueDictionary>() : nullptr;
        char rgb[32] = "-";
        if (nested && nested->getValueInternal("rgb")) nested->getValueInternal("rgb")->getAsString(rgb, sizeof rgb);
        seen += std::string("rgb=") + rgb;
        got.push_back(seen);
    }
    VoTriggerDelegate delegate() { return VoTriggerDelegate(this, &PickupReader::onNotify); }
    std::vector<std::string> got;
};

}  // namespace

// An "auto" data element's "value" and "values" children become the item's
// dictionary; subscribers read them from the notification, directly and
// from the copy a buffered gateway delivers.
TEST(VoTriggerDataAuto, ValuesOfTheDataElementArriveWithTheNotification) {
    Fixture f;
    ASSERT_EQ(f.load(R"(<trigger_system>
        <gateway type="single_threaded"><params buffer_size="4096"/></gateway>
        <gateway type="multi_threaded"><params buffer_size="4096"/></gateway>
    </trigger_system>)", true), VO_EOK);
    ASSERT_EQ(f.load(R"(<triggers>
        <trigger type="Switch"><base_params id="0">
            <data type="auto" name="pickup">
                <value name="points" type="int32" value="250"/>
                <!-- shown on screen -->
                <value name="label" type="dstring">bonus</value>
                <values name="colour"><value name="rgb" type="vector3" value="1,0.5,0"/></values>
            </data>
            <data type="marker" name="after"/>
        </base_params><params on="true"/></trigger>
    </triggers>)"),
              VO_EOK);
    const std::int32_t pickup = VoTriggerData::TypeRegistry::it().get("pickup", false);
    ASSERT_GE(pickup, 0);
    PickupReader direct, buffered;
    ASSERT_EQ(f.manager.getDirect().subscribe(subscription(VoTriggerSubscription::kByDataType, pickup, direct.delegate())),
              VO_EOK);
    ASSERT_EQ(f.manager.getSingleThreaded().subscribe(
                  subscription(VoTriggerSubscription::kByDataType, pickup, buffered.delegate(), VoTriggerFire::kAll, 40)),
              VO_EOK);
    f.manager.update(0.1);
    f.manager.getSingleThreaded().dispatch(40);
    const std::string expected = "points=250 label=bonus missing=- rgb=1,0.5,0";
    EXPECT_EQ(direct.got, std::vector<std::string>{expected});
    EXPECT_EQ(buffered.got, std::vector<std::string>{expected});
}

TEST(VoTriggerDataAuto, ContentErrorsStopTheTriggerAndNothingLeaks) {
    test::FailingPool pool;
    {
        VoAggregatedObject owner(pool);
        VoTriggerManager manager(pool, owner);
        for (const char* content : {R"(<value name="n" type="Int32" value="1"/>)",
                                    R"(<values><value name="n" type="int32" value="1"/></values>)"}) {
            VoTriggerData::ConstructParams params{&pool, "content"};
            VoTriggerDataAuto item(params);
            ASSERT_NE(item.values, nullptr);
            Document document(std::string("<data>") + content + "</data>");
            VoXmlNode root;
            ASSERT_EQ(document.reader.documentBegin(), VO_EOK);
            ASSERT_EQ(document.reader.nodeBegin(root), VO_EOK);
            EXPECT_NE(item.process(document.reader), VO_EOK) << content;
        }
        // Without memory for the dictionary the item reads nothing.
        VoTriggerData::ConstructParams params{&pool, "content"};
        pool.failAfter(0);
        VoTriggerDataAuto starved(params);
        pool.neverFail();
        EXPECT_EQ(starved.values, nullptr);
        EXPECT_EQ(starved.getValue("n"), nullptr);
        Document document("<data/>");
        VoErrnoCatch caught;
        EXPECT_EQ(starved.process(document.reader), VO_ENOMEM);
        EXPECT_EQ(caught.m_errno, VO_ENOMEM);
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

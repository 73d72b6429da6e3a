// Trigger notifications delivered directly (subscribers called inside the
// send) against the buffered gateways (copied into the frame's buffer, then
// dispatched by each subscriber on the owner thread, or after the frame's
// sync for other threads). Four subscribers by data type each time, one data
// item per notification. Each run reports heap allocations per notification
// (none are expected); after the table, the buffered times as ratios to the
// direct time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "AllocationCounter.h"
#include "core/kernel/VoAggregatedObject.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextReader.h"
#include "trigger/VoTriggerManager.h"
#include "trigger/VoTriggerSubscriptionHelper.h"
#include "BenchRatios.h"

namespace {

using namespace vorn;

constexpr int kBatch = 1024;
constexpr int kSubscribers = 4;

class Source : public VoTrigger {
public:
    static const std::int32_t s_type;
    explicit Source(ConstructParams& params) : VoTrigger(params, VoTriggerKind::kNotUpdated) {}
    std::int32_t getType() const override { return s_type; }
};
const std::int32_t Source::s_type = VoTriggerType::create();

struct Sink {
    void onNotify(const VoTriggerNotification& notification, void*) { total += notification.fire.value; }
    long total = 0;
};

VOerrno load(VoTriggerManager& manager, const std::string& text, bool system) {
    VoStreamMemoryRO stream(text.data(), text.size());
    VoXmlTextReader reader(stream, *VoMemorySystem::getSingleton(), 4096);
    return manager.process(reader, system);
}

// One manager for the process; each benchmark sends from its own trigger,
// whose data type only its own subscribers select.
struct World {
    World() : owner(*VoMemorySystem::getSingleton()), manager(*VoMemorySystem::getSingleton(), owner) {
        manager.triggerFactory.bind<Source>("Source");
        manager.getDataFactory().bind<VoTriggerDataDummy>("marker");
        load(manager, R"(<trigger_system>
            <gateway type="single_threaded"><params buffer_size="1048576"/></gateway>
            <gateway type="multi_threaded"><params buffer_size="1048576"/></gateway></trigger_system>)",
             true);
        load(manager, R"(<triggers>
            <trigger type="Source"><base_params id="0"><data type="marker" name="direct"/></base_params></trigger>
            <trigger type="Source"><base_params id="1"><data type="marker" name="single"/></base_params></trigger>
            <trigger type="Source"><base_params id="2"><data type="marker" name="multi"/></base_params></trigger>
        </triggers>)",
             false);
        const std::int32_t direct = VoTriggerData::TypeRegistry::it().get("direct", false);
        for (Sink& sink : directSinks) {
            VoTriggerSubscription subscription;
            subscription.subscriberId = VoTriggerSubscription::createSubscriberId();
            subscription.delegate = VoTriggerDelegate(&sink, &Sink::onNotify);
            subscription.fireMask = VoTriggerFire::kAll;
            subscription.kind = VoTriggerSubscription::kByDataType;
            subscription.dataType = direct;
            manager.getDirect().subscribe(subscription);
        }
        for (int i = 0; i < kSubscribers; ++i)
            single[i].subscribeByDataType(VoTriggerDelegate(&singleSinks[i], &Sink::onNotify), true, true, true,
                                          "single", nullptr);
        // Helpers first used off the owner thread take the multi-threaded gateway.
        std::thread([this] {
            for (int i = 0; i < kSubscribers; ++i)
                multi[i].subscribeByDataType(VoTriggerDelegate(&multiSinks[i], &Sink::onNotify), true, true, true,
                                             "multi", nullptr);
        }).join();
    }
    VoTrigger& source(int index) { return *manager.getTriggers()[index]; }

    VoAggregatedObject owner;
    VoTriggerManager manager;
    Sink directSinks[kSubscribers];
    Sink singleSinks[kSubscribers];
    Sink multiSinks[kSubscribers];
    VoTriggerSubscriptionHelper single[kSubscribers];
    VoTriggerSubscriptionHelper multi[kSubscribers];
};

World& world() {
    static World instance;
    return instance;
}

void reportAllocations(benchmark::State& state, long allocations) {
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/notification"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kBatch);
#else
    (void)state;
    (void)allocations;
#endif
}

template <class Body>
void measure(benchmark::State& state, Body body) {
    body();  // warm: the buffers and helpers are in place
    const long before = gAllocations.load();
    gCounting = true;
    for (auto _ : state) body();
    gCounting = false;
    state.SetItemsProcessed(state.iterations() * kBatch);
    reportAllocations(state, gAllocations.load() - before);
}

void DirectDelivery(benchmark::State& state) {
    World& w = world();
    VoTrigger& source = w.source(0);
    measure(state, [&] {
        w.manager.update(1.0 / 60);
        for (int i = 0; i < kBatch; ++i) source.sendNotification(VoTriggerFire::kContinue);
    });
}

void SingleThreadedBuffered(benchmark::State& state) {
    World& w = world();
    VoTrigger& source = w.source(1);
    measure(state, [&] {
        w.manager.update(1.0 / 60);
        for (int i = 0; i < kBatch; ++i) source.sendNotification(VoTriggerFire::kContinue);
        for (const VoTriggerSubscriptionHelper& helper : w.single) helper.dispatch();
    });
}

void MultiThreadedBuffered(benchmark::State& state) {
    World& w = world();
    VoTrigger& source = w.source(2);
    measure(state, [&] {
        w.manager.update(1.0 / 60);
        for (int i = 0; i < kBatch; ++i) source.sendNotification(VoTriggerFire::kContinue);
        w.manager.sync();
        for (const VoTriggerSubscriptionHelper& helper : w.multi) helper.dispatch();
    });
}

BENCHMARK(DirectDelivery);
BENCHMARK(SingleThreadedBuffered);
BENCHMARK(MultiThreadedBuffered);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nBuffered delivery time / direct delivery time (%d notifications, %d subscribers):\n", kBatch,
                    kSubscribers);
        const double direct = times["DirectDelivery"];
        for (const char* name : {"SingleThreadedBuffered", "MultiThreadedBuffered"})
            if (direct > 0 && times[name] > 0) std::printf("  %-24s %.2f\n", name, times[name] / direct);
    });
}

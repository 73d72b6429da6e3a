// SteamAPI_RunCallbacks under the maker's-service linkage delivering 10^4
// queued callbacks to 8 listeners, against a std::deque under a mutex
// drained into a vector of function pointers. Allocations during delivery
// are counted (none are expected once the queue has grown).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "AllocationCounter.h"
#include "API/GlimAPI.h"
#include "BenchRatios.h"
#include "Fake/Common/CFakeCallbacks.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kListeners = 8;
long gSink = 0;

class Listener : public CCallbackBase {
public:
    Listener() { m_iCallback = 704; }
    void Run(void* param) override { gSink += *static_cast<int*>(param); }
    void Run(void* param, bool, SteamAPICall_t) override { Run(param); }
    int GetCallbackSizeBytes() override { return int(sizeof(int)); }
};

void* Payload(int i) {
    auto* p = static_cast<int*>(std::malloc(sizeof(int)));
    *p = i;
    return p;
}

long gDeliveryAllocations = 0;

void RunCallbacks(benchmark::State& state) {
    glim_init();
    glim_set_linkage(1);
    std::vector<Listener> listeners(kListeners);
    for (Listener& l : listeners) SteamAPI_RegisterCallback(&l, 704);
    CFakeCallbacks* registry = CFakeCallbacks::Get();
    long allocations = 0, runs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) registry->QueueCallback(704, Payload(i));
        gAllocations = 0;
        gCounting = true;
        SteamAPI_RunCallbacks();
        gCounting = false;
        allocations += gAllocations;
        ++runs;
    }
    registry->RunCallbacks();  // frees the last pass's payloads
    gDeliveryAllocations = allocations;
    state.counters["alloc/run"] = double(allocations) / double(runs ? runs : 1);
    for (Listener& l : listeners) SteamAPI_UnregisterCallback(&l);
    glim_shutdown();
}

struct Record {
    int id;
    void* payload;
};

void DequeUnderMutex(benchmark::State& state) {
    std::mutex lock;
    std::deque<Record> queue;
    std::vector<void (*)(void*)> listeners(kListeners, [](void* p) { gSink += *static_cast<int*>(p); });
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            std::lock_guard<std::mutex> hold(lock);
            queue.push_back({704, Payload(i)});
        }
        std::lock_guard<std::mutex> hold(lock);
        while (!queue.empty()) {
            const Record record = queue.front();
            queue.pop_front();
            for (auto* listener : listeners) listener(record.payload);
            std::free(record.payload);
        }
    }
}

BENCHMARK(RunCallbacks)->Name("callbacks/SteamAPI_RunCallbacks")->UseRealTime();
BENCHMARK(DequeUnderMutex)->Name("callbacks/deque-mutex-fnptr")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double ours = times["callbacks/SteamAPI_RunCallbacks/real_time"];
        const double peer = times["callbacks/deque-mutex-fnptr/real_time"];
        if (ours <= 0 || peer <= 0) return;
        std::printf("\n10^4 callbacks to 8 listeners, SteamAPI_RunCallbacks / deque+mutex+function pointers: %.2f"
                    "  (%.0f us vs %.0f us); allocations during delivery: %ld%s\n",
                    ours / peer, ours / 1000, peer / 1000, gDeliveryAllocations,
#ifdef TZ_COUNT_ALLOCATIONS
                    ""
#else
                    " (not counted under a sanitizer)"
#endif
        );
    });
}

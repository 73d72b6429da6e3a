// Engine message queue against the usual mutex-and-deque queue of
// polymorphic messages (one heap copy per post, std::function handlers in a
// hash map by name): post a batch, then dispatch it, on one thread and with
// producers on other threads. Each run reports heap allocations per message;
// after the table, the engine's time as a ratio to the peer's.
//
// Allocations are counted by replacing operator new; sanitizer builds own
// the allocator, so there the counts are not available.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoMessageQueue.h"
#include "BenchRatios.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TZ_COUNT_ALLOCATIONS 1
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
// GCC pairs the replaced new with free and warns; the pair is ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop
#endif

namespace {

using namespace vorn;

struct Move : VoMessage {
    const char* getId() const override { return "Move"; }
    float x = 0, y = 0, z = 0;
    int car = 0;
};

class Sink {
public:
    VoDispatchAction onMove(VoMessage& message) {
        total += static_cast<Move&>(message).car;
        return dispatchContinue;
    }
    long total = 0;
};

// The peer: a locked deque of heap copies and handlers found by name.
class DequeQueue {
public:
    template <class T>
    void push(const T& message) {
        auto copy = std::make_unique<T>(message);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(std::move(copy));
    }
    void bind(const char* name, std::function<VoDispatchAction(VoMessage&)> handler) {
        m_handlers[name] = std::move(handler);
    }
    void dispatch() {
        for (;;) {
            std::unique_ptr<VoMessage> message;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_messages.empty()) return;
                message = std::move(m_messages.front());
                m_messages.pop_front();
            }
            auto found = m_handlers.find(message->getId());
            if (found != m_handlers.end()) found->second(*message);
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::unique_ptr<VoMessage>> m_messages;
    std::unordered_map<std::string, std::function<VoDispatchAction(VoMessage&)>> m_handlers;
};

struct Pool {
    Pool() : buffer(new unsigned char[kSize]), heap(buffer.get(), kSize, VoMemoryHeap::VoHeapInitialiser("bench", 32)) {}
    static constexpr std::size_t kSize = 4 * 1024 * 1024;
    std::unique_ptr<unsigned char[]> buffer;
    VoMemoryHeap heap;
};

void reportAllocations(benchmark::State& state, long before, long messages) {
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs_per_msg"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(messages);
#else
    (void)state, (void)before, (void)messages;
#endif
}

// One thread posts a batch and dispatches it.
void VoPostDispatch(benchmark::State& state) {
    Pool pool;
    VoMessageQueue queue(pool.heap, "bench_vo", 1024 * 1024, 64 * 1024);
    Sink sink;
    queue.bind<Move>(&sink, &Sink::onMove);
    Move move;
    const long batch = state.range(0);
    const long before = gAllocations.load();
    for (auto _ : state) {
        for (long i = 0; i < batch; ++i) {
            move.car = static_cast<int>(i);
            queue.push(move);
        }
        queue.dispatch();
    }
    benchmark::DoNotOptimize(sink.total);
    state.SetItemsProcessed(state.iterations() * batch);
    reportAllocations(state, before, static_cast<long>(state.iterations()) * batch);
}

void DequePostDispatch(benchmark::State& state) {
    DequeQueue queue;
    Sink sink;
    queue.bind("Move", [&sink](VoMessage& m) { return sink.onMove(m); });
    Move move;
    const long batch = state.range(0);
    const long before = gAllocations.load();
    for (auto _ : state) {
        for (long i = 0; i < batch; ++i) {
            move.car = static_cast<int>(i);
            queue.push(move);
        }
        queue.dispatch();
    }
    benchmark::DoNotOptimize(sink.total);
    state.SetItemsProcessed(state.iterations() * batch);
    reportAllocations(state, before, static_cast<long>(state.iterations()) * batch);
}

// Four producer threads post while the benchmark thread dispatches.
constexpr int kProducers = 4;

template <class Queue, class Setup>
void contended(benchmark::State& state, Queue& queue, Setup&& bindSink, Sink& sink) {
    bindSink();
    const long perProducer = state.range(0);
    const long before = gAllocations.load();
    for (auto _ : state) {
        std::atomic<int> done{0};
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back([&] {
                Move move;
                for (long i = 0; i < perProducer; ++i) {
                    move.car = 1;
                    if constexpr (std::is_same_v<Queue, VoMessageQueue>) {
                        while (queue.push(move) != VO_EOK) std::this_thread::yield();
                    } else {
                        queue.push(move);
                    }
                }
                done.fetch_add(1);
            });
        while (done.load() < kProducers) queue.dispatch();
        queue.dispatch();
        for (std::thread& t : producers) t.join();
    }
    benchmark::DoNotOptimize(sink.total);
    const long messages = static_cast<long>(state.iterations()) * perProducer * kProducers;
    state.SetItemsProcessed(messages);
    // Thread creation allocates too; report per message, it is small.
    reportAllocations(state, before, messages);
}

void VoContended(benchmark::State& state) {
    Pool pool;
    VoMessageQueue queue(pool.heap, "bench_vo_mt", 1024 * 1024, 64 * 1024);
    Sink sink;
    contended(state, queue, [&] { queue.bind<Move>(&sink, &Sink::onMove); }, sink);
}

void DequeContended(benchmark::State& state) {
    DequeQueue queue;
    Sink sink;
    contended(state, queue, [&] { queue.bind("Move", [&sink](VoMessage& m) { return sink.onMove(m); }); }, sink);
}

BENCHMARK(VoPostDispatch)->Arg(1)->Arg(64)->Arg(1024);
BENCHMARK(DequePostDispatch)->Arg(1)->Arg(64)->Arg(1024);
BENCHMARK(VoContended)->Arg(25000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DequeContended)->Arg(25000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nVoMessageQueue time / mutex-and-deque time:\n");
        const char* pairs[][2] = {{"VoPostDispatch/1", "DequePostDispatch/1"},
                                  {"VoPostDispatch/64", "DequePostDispatch/64"},
                                  {"VoPostDispatch/1024", "DequePostDispatch/1024"},
                                  {"VoContended/25000/real_time", "DequeContended/25000/real_time"}};
        for (auto& pair : pairs) {
            const double vo = times[pair[0]];
            const double peer = times[pair[1]];
            if (vo > 0 && peer > 0) std::printf("  %-28s %.2f\n", pair[0], vo / peer);
        }
    });
}

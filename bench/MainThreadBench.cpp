// How soon the idle hook of a thread that waits for the main thread gets to
// work handed to it. RunOnMainThreadSync keeps polling its semaphore and
// calling the hook; the peer is a waiter that sleeps a millisecond between
// polls. Prints, after the table, the sleeping waiter's time as a multiple of
// the spinning one's.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "Application/COskelApplication.h"
#include "Dizi/NSemaphore.h"
#include "System/ThreadPriority.h"
#include "Threads/MainThread.h"
#include "BenchRatios.h"

namespace {

// Serves a request number as soon as it runs.
struct ServingHook : COskelWaitForMainThreadFunction {
    std::atomic<int> request{0};
    std::atomic<int> served{0};
    std::atomic<bool> called{false};
    void OnIdle() override {
        called = true;
        const int wanted = request.load();
        if (served.load() != wanted) served.store(wanted);
    }
};

// Times request-to-service while `wait` keeps a thread waiting; `release`
// ends that wait afterwards.
template <typename Wait, typename Release>
void MeasureHook(benchmark::State& state, Wait wait, Release release) {
    if (!platform::system::IsMainThread()) {
        state.SkipWithError("must run on the main thread");
        return;
    }
    ServingHook hook;
    if (hook.Register() != nullptr) {
        state.SkipWithError("another hook is registered");
        return;
    }
    std::atomic<bool> finished{false};
    std::thread waiter([&] {
        wait();
        finished = true;
    });
    while (!hook.called.load()) std::this_thread::yield();
    for (auto _ : state) {
        const int wanted = hook.request.fetch_add(1) + 1;
        while (hook.served.load() != wanted) {
        }
    }
    release();
    while (!finished.load()) COskelApplication::RunEventLoopUntilTimeout(0.001);
    waiter.join();
    hook.Unregister();
}

void Spinning(benchmark::State& state) {
    MeasureHook(state, [] { RunOnMainThreadSync([] {}); }, [] {});
}

void Sleeping(benchmark::State& state) {
    NSemaphore done(0);
    MeasureHook(
        state,
        [&] {
            while (!done.Wait(0.001)) COskelWaitForMainThreadFunction::RunIdleFunctions();
        },
        [&] { done.Signal(); });
}

BENCHMARK(Spinning)->Name("hook/RunOnMainThreadSync")->UseRealTime();
BENCHMARK(Sleeping)->Name("hook/sleeping-waiter")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double spin = times["hook/RunOnMainThreadSync/real_time"];
        const double sleep = times["hook/sleeping-waiter/real_time"];
        if (spin <= 0 || sleep <= 0) return;
        std::printf("\nhook service while waiting for the main thread, sleeping waiter / RunOnMainThreadSync: %.1fx"
                    "  (%.0f ns vs %.0f ns)\n",
                    sleep / spin, sleep, spin);
    });
}

// A round trip from another thread to the main thread and back: an
// application event posted to the application's queue and run by its
// handler on the main thread (through the epoll main loop), against a bare
// eventfd ping-pong between two threads. Prints the ratio after the table.

#include <benchmark/benchmark.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>

#include "Application/COskelNSApplication.h"
#include "Dizi/NSemaphore.h"
#include "System/ThreadPriority.h"
#include "BenchRatios.h"

namespace {

// The poster sends a synchronous application event and waits for the main
// thread to have run it; the main thread serves events until told to stop.
void PostedEvent(benchmark::State& state) {
    if (!platform::system::IsMainThread()) {
        state.SkipWithError("must run on the main thread");
        return;
    }
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> handled{0};
    std::function<void()> work = [&] { handled.fetch_add(1, std::memory_order_relaxed); };
    NSemaphore ran(0);
    std::thread poster([&] {
        for (auto _ : state) {
            COskelNSEvent event;
            event.type = kOskelNSEventTypeApplicationDefined;
            event.subtype = static_cast<std::int16_t>(kOskelEventSubtypeRunSync);
            event.data1 = reinterpret_cast<std::intptr_t>(&work);
            event.data2 = reinterpret_cast<std::intptr_t>(&ran);
            COskelNSApplication::PostEvent(event);
            ran.Wait();
        }
        done = true;
        COskelNSEvent wake;
        wake.type = kOskelNSEventTypeApplicationDefined;
        COskelNSApplication::PostEvent(wake);
    });
    while (!done.load()) {
        COskelNSEvent event;
        if (COskelNSApplication::NextEvent(event, ~0ull)) COskelNSApplication::SendEvent(event);
    }
    poster.join();
    state.counters["handled"] = static_cast<double>(handled.load());
}

// Two eventfds: the poster writes one and reads the other; the peer echoes.
void EventfdPingPong(benchmark::State& state) {
    const int ping = eventfd(0, 0), pong = eventfd(0, 0);
    std::atomic<bool> done{false};
    std::thread peer([&] {
        std::uint64_t value = 0;
        for (;;) {
            if (read(ping, &value, sizeof value) != sizeof value) break;
            if (done.load()) break;
            value = 1;
            if (write(pong, &value, sizeof value) != sizeof value) break;
        }
    });
    for (auto _ : state) {
        std::uint64_t value = 1;
        if (write(ping, &value, sizeof value) != sizeof value) break;
        if (read(pong, &value, sizeof value) != sizeof value) break;
    }
    done = true;
    std::uint64_t value = 1;
    [[maybe_unused]] const ssize_t written = write(ping, &value, sizeof value);
    peer.join();
    close(ping);
    close(pong);
}

BENCHMARK(PostedEvent)->Name("roundtrip/application-event")->UseRealTime();
BENCHMARK(EventfdPingPong)->Name("roundtrip/eventfd-ping-pong")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double ours = times["roundtrip/application-event/real_time"];
        const double peer = times["roundtrip/eventfd-ping-pong/real_time"];
        if (ours <= 0 || peer <= 0) return;
        std::printf("\nposted application event to its handler and back / eventfd ping-pong: %.2fx"
                    "  (%.0f ns vs %.0f ns)\n",
                    ours / peer, ours, peer);
    });
}

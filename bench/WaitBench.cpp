// Waits of the Windows emulation against plain C++ peers, in one run:
// - a warm wait-any over 2 and over 64 events (a signal-and-acknowledge
//   round trip) against one condition variable over as many flags; the
//   emulation's run also counts the private events it had to create (0 once
//   the pool is warm);
// - an idle wait-any and an idle timed mutex wait that time out, with the
//   processor time each wait costs (a polling wait costs its whole length);
// - critical sections against std::recursive_mutex on 1 and 8 threads.
// Ratios (emulation / peer) follow the table.

#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Threads/CHWaits.h"
#include "TovrashWindows.h"

namespace {

double ThreadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// ---- Signal-and-acknowledge round trips ----

void WaitAnyRoundTrip(benchmark::State& state) {
    const auto count = static_cast<DWORD>(state.range(0));
    std::vector<HANDLE> events;
    for (DWORD i = 0; i < count; ++i) events.push_back(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    HANDLE ack = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<long> wrong{0};
    std::atomic<DWORD> expected{0};
    std::thread waiter([&] {
        for (;;) {
            DWORD result = WaitForMultipleObjects(count, events.data(), FALSE, INFINITE);
            if (stop.load(std::memory_order_acquire)) return;
            if (result != WAIT_OBJECT_0 + expected.load(std::memory_order_relaxed)) ++wrong;
            SetEvent(ack);
        }
    });
    DWORD next = 0;
    auto roundTrip = [&] {
        expected.store(next, std::memory_order_relaxed);
        SetEvent(events[next]);
        WaitForSingleObject(ack, INFINITE);
        next = (next + 7) % count;
    };
    for (int i = 0; i < 100; ++i) roundTrip();  // warm the event pool
    const std::size_t created = GetAlarmEventsCreated();
    for (auto _ : state) roundTrip();
    state.counters["events_created"] = static_cast<double>(GetAlarmEventsCreated() - created);
    stop.store(true, std::memory_order_release);
    SetEvent(events[0]);
    waiter.join();
    if (wrong.load() != 0) state.SkipWithError("wait-any reported a wrong index");
    for (HANDLE event : events) CloseHandle(event);
    CloseHandle(ack);
    state.SetItemsProcessed(state.iterations());
}

void CondVarRoundTrip(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::mutex lock;
    std::condition_variable signalled;
    std::condition_variable acknowledged;
    std::vector<bool> flags(count, false);
    bool ack = false;
    bool stop = false;
    long wrong = 0;
    std::size_t expected = 0;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            std::size_t index = count;
            signalled.wait(hold, [&] {
                if (stop) return true;
                for (std::size_t i = 0; i < count; ++i) {
                    if (flags[i]) {
                        index = i;
                        return true;
                    }
                }
                return false;
            });
            if (stop) return;
            flags[index] = false;
            if (index != expected) ++wrong;
            ack = true;
            acknowledged.notify_one();
        }
    });
    std::size_t next = 0;
    auto roundTrip = [&] {
        std::unique_lock<std::mutex> hold(lock);
        expected = next;
        flags[next] = true;
        signalled.notify_one();
        acknowledged.wait(hold, [&] { return ack; });
        ack = false;
        next = (next + 7) % count;
    };
    for (int i = 0; i < 100; ++i) roundTrip();
    for (auto _ : state) roundTrip();
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    signalled.notify_one();
    waiter.join();
    if (wrong != 0) state.SkipWithError("condition variable gave a wrong index");
    state.SetItemsProcessed(state.iterations());
}

// Wake-up latency depends on what else the machine runs: medians of 5.
BENCHMARK(WaitAnyRoundTrip)->Name("round-trip/WaitForMultipleObjects")->Arg(2)->Arg(64)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(CondVarRoundTrip)->Name("round-trip/condition_variable")->Arg(2)->Arg(64)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

// ---- Idle waits that time out: processor time per wait ----

void WaitAnyIdle(benchmark::State& state) {
    HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    WaitForMultipleObjects(2, events, FALSE, 0);
    const std::size_t created = GetAlarmEventsCreated();
    double cpu = 0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        benchmark::DoNotOptimize(WaitForMultipleObjects(2, events, FALSE, 5));
        cpu += ThreadCpuSeconds() - start;
    }
    state.counters["cpu_us_per_wait"] = cpu * 1e6 / static_cast<double>(state.iterations());
    state.counters["events_created"] = static_cast<double>(GetAlarmEventsCreated() - created);
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

void CondVarIdle(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable never;
    double cpu = 0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        std::unique_lock<std::mutex> hold(lock);
        benchmark::DoNotOptimize(never.wait_for(hold, std::chrono::milliseconds(5)));
        cpu += ThreadCpuSeconds() - start;
    }
    state.counters["cpu_us_per_wait"] = cpu * 1e6 / static_cast<double>(state.iterations());
}

void MutexTimedIdle(benchmark::State& state) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    std::atomic<bool> held{false};
    HANDLE release = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        held = true;
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(mutex);
    });
    while (!held) std::this_thread::yield();
    double cpu = 0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        benchmark::DoNotOptimize(WaitForSingleObject(mutex, 5));
        cpu += ThreadCpuSeconds() - start;
    }
    state.counters["cpu_us_per_wait"] = cpu * 1e6 / static_cast<double>(state.iterations());
    SetEvent(release);
    owner.join();
    CloseHandle(mutex);
    CloseHandle(release);
}

void TimedMutexIdle(benchmark::State& state) {
    std::timed_mutex mutex;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread owner([&] {
        mutex.lock();
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mutex.unlock();
    });
    while (!held) std::this_thread::yield();
    double cpu = 0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        benchmark::DoNotOptimize(mutex.try_lock_for(std::chrono::milliseconds(5)));
        cpu += ThreadCpuSeconds() - start;
    }
    state.counters["cpu_us_per_wait"] = cpu * 1e6 / static_cast<double>(state.iterations());
    release = true;
    owner.join();
}

BENCHMARK(WaitAnyIdle)->Name("idle-5ms/WaitForMultipleObjects")->UseRealTime()->Iterations(100);
BENCHMARK(CondVarIdle)->Name("idle-5ms/condition_variable")->UseRealTime()->Iterations(100);
BENCHMARK(MutexTimedIdle)->Name("idle-5ms/WaitForSingleObject(mutex)")->UseRealTime()->Iterations(100);
BENCHMARK(TimedMutexIdle)->Name("idle-5ms/timed_mutex")->UseRealTime()->Iterations(100);

// ---- Critical sections ----

CRITICAL_SECTION gSection;
std::recursive_mutex gRecursive;
long gSectionCounter = 0;
long gRecursiveCounter = 0;

void CriticalSection(benchmark::State& state) {
    for (auto _ : state) {
        EnterCriticalSection(&gSection);
        ++gSectionCounter;
        LeaveCriticalSection(&gSection);
    }
    state.SetItemsProcessed(state.iterations());
}

void RecursiveMutex(benchmark::State& state) {
    for (auto _ : state) {
        gRecursive.lock();
        ++gRecursiveCounter;
        gRecursive.unlock();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(CriticalSection)->Name("lock/CriticalSection")->Threads(1)->Threads(8)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(RecursiveMutex)->Name("lock/recursive_mutex")->Threads(1)->Threads(8)->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

// Prints emulation / peer for the time per operation of matching runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate) {
                // Repeated runs: the median stands for the benchmark.
                if (run.aggregate_name == "median") mTimes[WithoutRepeats(run.run_name.str())] = run.GetAdjustedRealTime();
                continue;
            }
            mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            auto cpu = run.counters.find("cpu_us_per_wait");
            if (cpu != run.counters.end()) mCpu[run.benchmark_name()] = cpu->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\ntime per operation, emulation / peer (below 1: the emulation is faster)\n");
        Ratio("round-trip/WaitForMultipleObjects/2/real_time", "round-trip/condition_variable/2/real_time");
        Ratio("round-trip/WaitForMultipleObjects/64/real_time", "round-trip/condition_variable/64/real_time");
        Ratio("lock/CriticalSection/real_time/threads:1", "lock/recursive_mutex/real_time/threads:1");
        Ratio("lock/CriticalSection/real_time/threads:8", "lock/recursive_mutex/real_time/threads:8");
        std::printf("\nprocessor time per idle 5 ms wait, emulation / peer (a polling wait would cost ~5000 us)\n");
        Cpu("idle-5ms/WaitForMultipleObjects/iterations:100/real_time",
            "idle-5ms/condition_variable/iterations:100/real_time");
        Cpu("idle-5ms/WaitForSingleObject(mutex)/iterations:100/real_time",
            "idle-5ms/timed_mutex/iterations:100/real_time");
    }

private:
    static std::string WithoutRepeats(std::string name) {
        const std::string repeats = "/repeats:5";
        std::size_t at = name.find(repeats);
        if (at != std::string::npos) name.erase(at, repeats.size());
        return name;
    }
    void Ratio(const std::string& ours, const std::string& peer) {
        double a = mTimes[ours], b = mTimes[peer];
        if (a > 0 && b > 0) std::printf("  %-50s %10.1f / %10.1f = %.2f\n", ours.c_str(), a, b, a / b);
    }
    void Cpu(const std::string& ours, const std::string& peer) {
        std::printf("  %-50s %8.1f us / %8.1f us\n", ours.c_str(), mCpu[ours], mCpu[peer]);
    }
    std::map<std::string, double> mTimes;
    std::map<std::string, double> mCpu;
};

}  // namespace

int main(int argc, char** argv) {
    InitializeCriticalSection(&gSection);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    DeleteCriticalSection(&gSection);
    return 0;
}

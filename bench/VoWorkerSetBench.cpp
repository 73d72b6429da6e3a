// Worker sets beside a plain thread pool (std::thread workers over one
// mutex/condition-variable queue): the same prebuilt jobs, 4 threads on each
// side, batches of 256 jobs that busy-run for 1 us or 100 us and count down
// a shared counter; the last job wakes the pushing thread. Each iteration
// runs one batch on each side, so the ratio comes from one run under the
// same machine load; heap allocations are counted per side.
//
// Allocations are counted by interposing malloc/calloc/realloc (operator new
// goes through malloc); sanitizer builds interpose malloc themselves, so
// there the counts are not available.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoJcJobChain.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"

#include "AllocationCounter.h"

namespace {

using namespace vorn;
using Clock = std::chrono::steady_clock;

constexpr int kThreads = 4;
constexpr int kBatch = 256;

// Completion shared by a batch: the last job to finish calls done().
struct Batch {
    std::atomic<int> remaining{0};
    virtual ~Batch() = default;
    virtual void done() = 0;
};

class SpinJob : public VoIJob {
public:
    void doJob() override {
        const auto end = Clock::now() + m_length;
        while (Clock::now() < end) {
        }
        if (m_batch->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) m_batch->done();
    }
    const char* getId() const override { return "SpinJob"; }
    std::uint32_t getSize() const override { return sizeof(*this); }

    std::chrono::nanoseconds m_length{0};
    Batch* m_batch = nullptr;
};

// ---- the engine side ---------------------------------------------------------------

struct SignalBatch : Batch {
    VoSignal finished;  // auto-reset
    void done() override { finished.raise(); }
};

class WorkerSide {
public:
    WorkerSide() : m_set(m_pool, VoWorkerSet::kJobQueueSize + 2 * kBatch * VoConcurrentQueue::ALLOCATION_SIZE_PER_NODE) {
        for (int i = 0; i < kThreads; ++i) {
            m_threads.push_back(std::make_unique<VoThread>("bench_worker"));
            m_workers.push_back(std::make_unique<VoWorker>(m_pool, "bench_worker", nullptr));
            m_set.addWorker(*m_workers.back());
        }
        for (int i = 0; i < kThreads; ++i) m_workers[i]->start(*m_threads[i]);
    }
    ~WorkerSide() {
        m_workers.clear();  // each waits for its loop to end
        m_threads.clear();
    }

    void runBatch(std::vector<SpinJob>& jobs, SignalBatch& batch) {
        batch.remaining.store(static_cast<int>(jobs.size()));
        for (SpinJob& job : jobs) {
            job.m_batch = &batch;
            if (m_set.pushJob(job) != VO_EOK) std::abort();
        }
        batch.finished.wait(VO_INFINITE);
    }

private:
    VoMemorySystem m_pool{VoAllocInitialiser(0, "bench_workers", nullptr)};
    VoWorkerSet m_set;
    std::vector<std::unique_ptr<VoThread>> m_threads;
    std::vector<std::unique_ptr<VoWorker>> m_workers;
};

// ---- the peer: a plain pool ------------------------------------------------------------

struct CondBatch : Batch {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    void done() override {
        std::lock_guard<std::mutex> hold(mutex);
        finished = true;
        cv.notify_one();
    }
};

class PlainPool {
public:
    PlainPool() {
        for (int i = 0; i < kThreads; ++i) m_threads.emplace_back([this] { loop(); });
    }
    ~PlainPool() {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        for (auto& t : m_threads) t.join();
    }

    void runBatch(std::vector<SpinJob>& jobs, CondBatch& batch) {
        batch.remaining.store(static_cast<int>(jobs.size()));
        batch.finished = false;
        for (SpinJob& job : jobs) {
            job.m_batch = &batch;
            {
                std::lock_guard<std::mutex> hold(m_mutex);
                m_queue.push_back(&job);
            }
            m_cv.notify_one();
        }
        std::unique_lock<std::mutex> hold(batch.mutex);
        batch.cv.wait(hold, [&] { return batch.finished; });
    }

private:
    void loop() {
        for (;;) {
            VoIJob* job;
            {
                std::unique_lock<std::mutex> hold(m_mutex);
                m_cv.wait(hold, [this] { return m_quit || !m_queue.empty(); });
                if (m_quit) return;
                job = m_queue.front();
                m_queue.pop_front();
            }
            job->doJob();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<VoIJob*> m_queue;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

std::vector<SpinJob> makeJobs(std::int64_t microseconds) {
    std::vector<SpinJob> jobs(kBatch);
    for (SpinJob& job : jobs) job.m_length = std::chrono::microseconds(microseconds);
    return jobs;
}

// Both sides per iteration; the reported time is the worker set's.
void BM_WorkerSetVersusPlainPool(benchmark::State& state) {
    std::vector<SpinJob> jobs = makeJobs(state.range(0));
    WorkerSide workers;
    PlainPool plain;
    SignalBatch signalBatch;
    CondBatch condBatch;
    // Warm-up: first waits set up per-thread state in the emulation, and the
    // plain queue grows to its working size.
    workers.runBatch(jobs, signalBatch);
    plain.runBatch(jobs, condBatch);

    double workerSeconds = 0, plainSeconds = 0;
    long workerAllocations = 0, plainAllocations = 0;
    for (auto _ : state) {
        long before = gAllocations.load();
        gCounting.store(true);
        auto start = Clock::now();
        workers.runBatch(jobs, signalBatch);
        auto middle = Clock::now();
        gCounting.store(false);
        workerAllocations += gAllocations.load() - before;

        before = gAllocations.load();
        gCounting.store(true);
        plain.runBatch(jobs, condBatch);
        auto end = Clock::now();
        gCounting.store(false);
        plainAllocations += gAllocations.load() - before;

        workerSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double jobsRun = static_cast<double>(state.iterations()) * kBatch;
    state.counters["workerSet_us_per_job"] = workerSeconds * 1e6 / jobsRun;
    state.counters["plainPool_us_per_job"] = plainSeconds * 1e6 / jobsRun;
    state.counters["ratio_workerSet_to_plain"] = plainSeconds > 0 ? workerSeconds / plainSeconds : 0;
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["workerSet_allocs_per_job"] = workerAllocations / jobsRun;
    state.counters["plainPool_allocs_per_job"] = plainAllocations / jobsRun;
#else
    (void)workerAllocations;
    (void)plainAllocations;
#endif
}
BENCHMARK(BM_WorkerSetVersusPlainPool)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The pushing thread's own cost: pushes onto a set whose workers never run
// (not started), then pops back; no heap allocation at all.
void BM_PushPopNoWorkers(benchmark::State& state) {
    VoMemorySystem pool{VoAllocInitialiser(0, "bench_push", nullptr)};
    VoWorker idle(pool, "idle", nullptr);
    VoWorkerSet set(pool, VoWorkerSet::kJobQueueSize + kBatch * VoConcurrentQueue::ALLOCATION_SIZE_PER_NODE);
    set.addWorker(idle);
    std::vector<SpinJob> jobs = makeJobs(0);
    long allocations = 0;
    for (auto _ : state) {
        long before = gAllocations.load();
        gCounting.store(true);
        for (int i = 0; i < 64; ++i) set.pushJob(jobs[static_cast<std::size_t>(i)]);
        for (int i = 0; i < 64; ++i) benchmark::DoNotOptimize(set.popJob());
        gCounting.store(false);
        allocations += gAllocations.load() - before;
    }
    state.SetItemsProcessed(state.iterations() * 64);
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs_per_job"] = static_cast<double>(allocations) / (state.iterations() * 64.0);
#else
    (void)allocations;
#endif
}
BENCHMARK(BM_PushPopNoWorkers);

// A job chain pass over 4 job threads: a list of 256 records (each counts
// itself), a sync, signal finished, and a guard that the next run() opens.
// Nothing is allocated after construction.
struct alignas(8) CountRecord {
    std::atomic<int>* counter;
    std::uint8_t unused[jc::kJobEntryOffset - sizeof(std::atomic<int>*)];
    jc::JobEntry entry;
    std::uint64_t tail;
    static void run(void* record, void*) { static_cast<CountRecord*>(record)->counter->fetch_add(1); }
};
static_assert(sizeof(CountRecord) == jc::kJobRecordSize);

void BM_JobChainPass(benchmark::State& state) {
    VoMemorySystem pool{VoAllocInitialiser(0, "bench_chain", nullptr)};
    VoJcJobChain chain(&pool, kThreads, "bench", 0);
    std::atomic<int> counter{0};
    std::vector<CountRecord> records(kBatch);
    for (CountRecord& r : records) {
        r.counter = &counter;
        r.entry = &CountRecord::run;
    }
    jc::JobList list{kBatch, 0, records.data()};
    std::uint64_t* program = chain.getCommandList();
    program[0] = jc::jobList(&list);
    program[1] = jc::sync();
    program[2] = chain.getSignalFinishedCommand();
    program[3] = chain.getGuardCommand();
    program[4] = chain.getResetPcCommand();
    chain.run();
    chain.waitForFinished();
    long allocations = 0;
    for (auto _ : state) {
        long before = gAllocations.load();
        gCounting.store(true);
        chain.run();
        chain.waitForFinished();
        gCounting.store(false);
        allocations += gAllocations.load() - before;
    }
    chain.shutdown();
    chain.waitForShutdown();
    if (counter.load() != static_cast<int>((state.iterations() + 1) * kBatch)) state.SkipWithError("lost jobs");
    state.SetItemsProcessed(state.iterations() * kBatch);
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs_per_job"] = static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kBatch);
#else
    (void)allocations;
#endif
}
BENCHMARK(BM_JobChainPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

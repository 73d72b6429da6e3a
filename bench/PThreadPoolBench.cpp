// 2,048 jobs of the scene graph's worker pool (one worker per processor)
// against the same jobs run one after the other on the calling thread. Each
// job does a fixed amount of arithmetic in its worker's workspace.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "BenchRatios.h"
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PThreadPool.h"


namespace {

constexpr unsigned kJobs = 2048;

class SkinJob : public ZNDX::PThreadPoolJob {
public:
    void doWork(unsigned char* workspace, unsigned int) override {
        auto* scratch = reinterpret_cast<float*>(workspace);
        float sum = 0;
        for (unsigned i = 0; i < m_work; ++i) {
            scratch[i & 1023] = float(i) * 0.5f + sum;
            sum += scratch[(i * 7) & 1023] * 0.25f;
        }
        m_result = sum;
    }
    unsigned m_work = 0;
    float m_result = 0;
};

void PoolJobs(benchmark::State& state) {
    const unsigned threads = std::thread::hardware_concurrency() > 1 ? std::thread::hardware_concurrency() : 2;
    ZNDX::PThreadPoolQueued pool(threads, kJobs);
    pool.startWorkers(ZNDX::PThreadPoolBase::s_preferredWorkspaceSize, ZNDX::PThreadPoolBase::s_preferredStackSize);
    std::vector<SkinJob> jobs(kJobs);
    for (auto& job : jobs) job.m_work = unsigned(state.range(0));
    for (auto _ : state) {
        for (auto& job : jobs) pool.enqueueJob(job);
        pool.startProcessing();
        pool.waitCompleted(jobs[0]);
        benchmark::DoNotOptimize(jobs.back().m_result);
    }
    state.counters["workers"] = threads;
}

void SerialJobs(benchmark::State& state) {
    std::vector<unsigned char> workspace(ZNDX::PThreadPoolBase::s_preferredWorkspaceSize);
    std::vector<SkinJob> jobs(kJobs);
    for (auto& job : jobs) job.m_work = unsigned(state.range(0));
    for (auto _ : state) {
        for (auto& job : jobs) job.doWork(workspace.data(), unsigned(workspace.size()));
        benchmark::DoNotOptimize(jobs.back().m_result);
    }
}

// Arithmetic steps per job.
BENCHMARK(PoolJobs)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SerialJobs)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\n2,048 jobs on the pool / run serially:\n");
        for (const char* work : {"64", "1024", "16384"}) {
            const double pool = times[std::string("PoolJobs/") + work + "/real_time"];
            const double serial = times[std::string("SerialJobs/") + work + "/real_time"];
            if (pool > 0 && serial > 0) std::printf("  %5s steps a job: %.2f\n", work, pool / serial);
        }
    });
}

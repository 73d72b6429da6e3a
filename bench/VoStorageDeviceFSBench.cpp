// Reads through the "filesystem" device and through the "filesystemasync"
// device on one and on four worker threads, beside a pread loop over the
// same file, for reads of 4 KiB to 64 MiB at rotating offsets of a 128 MiB
// file (warm in the page cache). The asynchronous device on four threads
// has four reads in flight per iteration; its peer reads the same four
// chunks with pread one after the other. After the table, each device time
// as a ratio to its pread peer's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BenchDataFolder.h"
#include "BenchRatios.h"
#include "BenchVFS.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageDeviceFSA.h"

namespace {

using namespace vorn;

constexpr std::uint64_t kFileSize = 128ull << 20;
constexpr int kInFlight = 4;

struct Setup {
    Setup() {
        folder = benchdata::MakeDataFolder("fsbench", kFileSize);
        fd = open((folder + "/data.bin").c_str(), O_RDONLY);
        benchvfs::MountFolder(folder);
        for (auto& buffer : buffers) buffer.resize(64u << 20);
    }
    ~Setup() {
        close(fd);
        benchdata::RemoveFolder(folder);
    }
    std::uint64_t offset(std::int64_t size, std::uint64_t i) const {
        return (i * 7919 * 4096) % (kFileSize - static_cast<std::uint64_t>(size));
    }

    std::string folder;
    int fd = -1;
    std::vector<std::uint8_t> buffers[kInFlight];
    VoMemoryShared<VoMemorySystem> pool{VoAllocInitialiser(0, "bench", nullptr)};
};

Setup& setup() {
    static Setup instance;
    return instance;
}

VoStorageOpRef newOp(VoIAllocPool& pool) {
    return VoStorageOpRef(new (pool.allocate(sizeof(VoStorageOp), 8)) VoStorageOp(nullptr, &pool, ~0u));
}

void Pread(benchmark::State& state) {
    Setup& s = setup();
    const std::int64_t size = state.range(0);
    std::uint64_t i = 0;
    for (auto _ : state) {
        const ssize_t got = pread(s.fd, s.buffers[0].data(), size, static_cast<off_t>(s.offset(size, i++)));
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void Pread4(benchmark::State& state) {
    Setup& s = setup();
    const std::int64_t size = state.range(0);
    std::uint64_t i = 0;
    for (auto _ : state)
        for (int k = 0; k < kInFlight; ++k)
            benchmark::DoNotOptimize(
                pread(s.fd, s.buffers[k].data(), size, static_cast<off_t>(s.offset(size, i++))));
    state.SetBytesProcessed(state.iterations() * size * kInFlight);
}

void Plain(benchmark::State& state) {
    Setup& s = setup();
    const std::int64_t size = state.range(0);
    VoStorageDeviceParamsFS params;
    params.pool = &s.pool;
    params.rootPath = "C:\\Bench";
    params.absolute = true;
    VOerrno err = VO_EOK;
    VoStorageDeviceFS device(params, err);
    VoBuffer buffer{s.buffers[0].data(), static_cast<std::uint64_t>(size)};
    std::uint64_t i = 0;
    for (auto _ : state) {
        VoStorageOpRef op = newOp(s.pool);
        device.read("data.bin", buffer, s.offset(size, i++), size, VoFilePriority::normal, true, op, ~0u);
        if (op->m_byteCount != static_cast<std::uint64_t>(size)) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void Async(benchmark::State& state, int threads) {
    Setup& s = setup();
    const std::int64_t size = state.range(0);
    VoWorkerSet set(s.pool, 328 + 64 * 1024);
    std::vector<std::unique_ptr<VoThread>> threadObjects;
    std::vector<std::unique_ptr<VoWorker>> workers;
    for (int k = 0; k < threads; ++k) {
        threadObjects.push_back(std::make_unique<VoThread>("fsa"));
        workers.push_back(std::make_unique<VoWorker>(s.pool, "fsa", nullptr));
        set.addWorker(*workers.back());
        workers.back()->start(*threadObjects.back());
    }
    {
        VoStorageDeviceParamsFSA params;
        params.pool = &s.pool;
        params.rootPath = "C:\\Bench";
        params.absolute = true;
        params.workerSet = &set;
        VOerrno err = VO_EOK;
        VoStorageDeviceFSA device(params, err);
        const int inFlight = threads == 1 ? 1 : kInFlight;
        VoBuffer buffers[kInFlight];
        for (int k = 0; k < kInFlight; ++k) buffers[k] = VoBuffer{s.buffers[k].data(), static_cast<std::uint64_t>(size)};
        std::uint64_t i = 0;
        for (auto _ : state) {
            VoStorageOpRef ops[kInFlight];
            for (int k = 0; k < inFlight; ++k) {
                ops[k] = newOp(s.pool);
                device.read("data.bin", buffers[k], s.offset(size, i++), size, VoFilePriority::normal, true, ops[k],
                            ~0u);
            }
            for (int k = 0; k < inFlight; ++k) {
                ops[k]->wait(VO_INFINITE);
                if (ops[k]->m_byteCount != static_cast<std::uint64_t>(size)) state.SkipWithError("short read");
            }
        }
        state.SetBytesProcessed(state.iterations() * size * inFlight);
    }
    workers.clear();
}

void Async1(benchmark::State& state) { Async(state, 1); }
void Async4(benchmark::State& state) { Async(state, 4); }

#define SIZES RangeMultiplier(16)->Range(4096, 64 << 20)->UseRealTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(Pread)->SIZES;
BENCHMARK(Plain)->SIZES;
BENCHMARK(Async1)->SIZES;
BENCHMARK(Pread4)->SIZES;
BENCHMARK(Async4)->SIZES;

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nDevice time / pread time (same bytes):\n");
        for (const char* pair : {"Plain Pread", "Async1 Pread", "Async4 Pread4"}) {
            const std::string ours(pair, std::strchr(pair, ' '));
            const std::string peer(std::strchr(pair, ' ') + 1);
            std::printf("  %s / %s:", ours.c_str(), peer.c_str());
            for (long n : {4096L, 65536L, 1048576L, 16777216L, 67108864L}) {
                const std::string suffix = "/" + std::to_string(n) + "/real_time";
                const double a = times[ours + suffix];
                const double b = times[peer + suffix];
                if (a > 0 && b > 0) std::printf("  %ld KiB %.2f", n / 1024, a / b);
            }
            std::printf("\n");
        }
    });
}

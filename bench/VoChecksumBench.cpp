// The engine's CRC-32 beside zlib's crc32 over the same blocks (64 bytes to
// 1 MiB), with the heap allocations made per call. After the table, each
// engine time as a ratio to zlib's.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "core/kernel/VoChecksum.h"
#include "BenchRatios.h"

namespace {

std::vector<unsigned char> block(std::int64_t size) {
    std::mt19937 random(7);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    for (auto& byte : out) byte = static_cast<unsigned char>(random());
    return out;
}

void finish(benchmark::State& state, long allocations) {
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["allocs/call"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}

void VoCRC32(benchmark::State& state) {
    const auto data = block(state.range(0));
    std::uint32_t crc = vorn::voChecksumCRC32Begin();
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        crc = vorn::voChecksumCRC32Continue(crc, data.data(), data.size());
        benchmark::DoNotOptimize(crc);
    }
    gCounting = false;
    finish(state, gAllocations.load());
}

void ZlibCRC32(benchmark::State& state) {
    const auto data = block(state.range(0));
    uLong crc = vorn::voChecksumCRC32Begin();
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        benchmark::DoNotOptimize(crc);
    }
    gCounting = false;
    finish(state, gAllocations.load());
}

#define SIZES RangeMultiplier(16)->Range(64, 1 << 20)
BENCHMARK(VoCRC32)->SIZES;
BENCHMARK(ZlibCRC32)->SIZES;

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nvoChecksumCRC32Continue time / zlib crc32 time:\n");
        for (long n : {64L, 256L, 4096L, 65536L, 1L << 20}) {
            const double vo = times["VoCRC32/" + std::to_string(n)];
            const double peer = times["ZlibCRC32/" + std::to_string(n)];
            if (vo > 0 && peer > 0) std::printf("  %8ld bytes: %.2f\n", n, vo / peer);
        }
#ifndef TZ_COUNT_ALLOCATIONS
        std::printf("(sanitizer build: allocations not counted)\n");
#endif
    });
}

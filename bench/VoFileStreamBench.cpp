// The file stream over the basic device against a pread loop on the same
// 1 GiB file (in a temporary folder, removed at the end), in one run:
// - 1 MiB reads, sequential and at random block-aligned offsets, each a
//   readNext of the one before on a file kept open;
// - direct (an aligned buffer: the device reads into it) against buffered
//   (an unaligned one: through the stream's buffers and one copy);
// - heap allocations per request, which the stream does not make (counted
//   without sanitizers only).
// Ratios (stream / pread) follow the table.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchRatios.h"
#include "BenchVFS.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoFileStreamDeviceBasic.h"

using namespace vorn;

namespace {

constexpr std::uint64_t kFileSize = 1ull << 30;
constexpr std::uint32_t kRead = 1u << 20;
constexpr std::uint32_t kBlock = 0x20000;

std::string gFolder;
VoFileErrorHandler gHandler;
VoFileStreamDeviceBasic* gDevice = nullptr;
VoFileStream* gStream = nullptr;

std::uint64_t Offset(bool random, std::uint64_t step, std::mt19937_64& rng) {
    if (!random) return (step * kRead) % kFileSize;
    return (rng() % (kFileSize / kBlock - kRead / kBlock)) * kBlock;
}

void Stream(benchmark::State& state, bool random, bool direct) {
    std::vector<std::uint8_t> storage(kRead + 64);
    std::uint8_t* data = storage.data() + (16 - reinterpret_cast<std::uintptr_t>(storage.data()) % 16) % 16;
    if (!direct) ++data;
    VoBuffer buffer{data, kRead};
    std::mt19937_64 rng(7);
    std::uint64_t step = 0;
    VoFileStreamOpRef previous = gStream->open("data.bin", false, VoFilePriority::Priority(0), ~0u);
    previous->wait(VO_INFINITE);
    long allocations = 0;
    for (auto _ : state) {
        gAllocations = 0;
        gCounting = true;
        VoFileStreamOpRef op =
            gStream->readNext(previous, buffer, Offset(random, step++, rng), kRead, false, true, ~0u);
        op->wait(VO_INFINITE);
        gCounting = false;
        allocations += gAllocations.load();
        if (op->m_result != VO_EOK) {
            state.SkipWithError("read failed");
            break;
        }
        previous = op;
    }
    gStream->close(previous, ~0u)->wait(VO_INFINITE);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRead);
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/request"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
#endif
}

void Pread(benchmark::State& state, bool random) {
    const int fd = ::open((gFolder + "/data.bin").c_str(), O_RDONLY);
    std::vector<std::uint8_t> buffer(kRead);
    std::mt19937_64 rng(7);
    std::uint64_t step = 0;
    for (auto _ : state) {
        const ssize_t got = pread(fd, buffer.data(), kRead, static_cast<off_t>(Offset(random, step++, rng)));
        benchmark::DoNotOptimize(got);
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRead);
}

void StreamSequentialDirect(benchmark::State& state) { Stream(state, false, true); }
void StreamSequentialBuffered(benchmark::State& state) { Stream(state, false, false); }
void StreamRandomDirect(benchmark::State& state) { Stream(state, true, true); }
void StreamRandomBuffered(benchmark::State& state) { Stream(state, true, false); }
void PreadSequential(benchmark::State& state) { Pread(state, false); }
void PreadRandom(benchmark::State& state) { Pread(state, true); }

BENCHMARK(StreamSequentialDirect)->UseRealTime();
BENCHMARK(StreamSequentialBuffered)->UseRealTime();
BENCHMARK(PreadSequential)->UseRealTime();
BENCHMARK(StreamRandomDirect)->UseRealTime();
BENCHMARK(StreamRandomBuffered)->UseRealTime();
BENCHMARK(PreadRandom)->UseRealTime();

bool MakeFile() {
    char folder[] = "/tmp/vofilestreambenchXXXXXX";
    if (!mkdtemp(folder)) return false;
    gFolder = folder;
    FILE* file = std::fopen((gFolder + "/data.bin").c_str(), "wb");
    if (!file) return false;
    std::vector<std::uint8_t> chunk(kRead);
    for (std::uint64_t i = 0; i < kFileSize / kRead; ++i) {
        for (std::size_t j = 0; j < chunk.size(); j += 8) chunk[j] = static_cast<std::uint8_t>(i + j);
        if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) return false;
    }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!MakeFile()) {
        std::fprintf(stderr, "cannot make the 1 GiB file in /tmp\n");
        return 1;
    }
    benchvfs::MountFolder(gFolder);
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    gDevice = new VoFileStreamDeviceBasic("C:\\Bench\\", kBlock, 512, pool, gHandler);
    gStream = new VoFileStream(*gDevice, pool, 3, 4);
    const int result = bench::RunWithRatios(argc, argv, [](const bench::TimeTable& t) {
        std::printf("stream / pread (1 MiB reads of a 1 GiB file):\n");
        for (const char* order : {"Sequential", "Random"})
            for (const char* kind : {"Direct", "Buffered"}) {
                const double ours = t[std::string("Stream") + order + kind + "/real_time"];
                const double peer = t[std::string("Pread") + order + "/real_time"];
                if (ours > 0 && peer > 0) std::printf("  %-10s %-8s %.2f\n", order, kind, ours / peer);
            }
    });
    delete gStream;
    delete gDevice;
    std::system(("rm -rf '" + gFolder + "'").c_str());
    return result;
}

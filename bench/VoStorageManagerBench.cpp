// Reads through the storage manager from a RAM disc beside a std::map
// lookup plus memcpy of the same bytes: the manager's price is the path
// normaliser, the mount walk, a record from its slot pool, the device's
// lock and the signal. Files of 64 B to 64 KiB; `exists` and a path that
// needs normalising as well. Each storage benchmark reports its heap
// allocations per operation (records come from fixed pools).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchRatios.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/storage/VoStorageManager.h"

namespace {

using namespace vorn;

const std::vector<long> kSizes = {64, 4096, 65536};

struct Fixture {
    Fixture() : manager(*VoMemorySystem::getSingleton(), true) {
        // The registration lives in the library's registrations file; naming
        // it links that file in.
        benchmark::DoNotOptimize(&VoStorageDeviceRamDiscStorageReg477::m_registerThis);
        VoStorageDeviceParamsRamDisc params(VoMemorySystem::getSingleton());
        const VoStorageManager::Mount* mount = nullptr;
        if (manager.mount("/ramdisc/", params, true, false, mount, ~0u) != VO_EOK) std::abort();
        for (long size : kSizes) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0x5A);
            VoBuffer buffer{bytes.data(), bytes.size()};
            const std::string path = "/ramdisc/file" + std::to_string(size) + ".bin";
            VoStorageOpRef op = manager.write(path.c_str(), buffer, bytes.size(), VoFilePriority::normal, true, ~0u);
            if (!op || op->m_result != VO_EOK) std::abort();
            files["file" + std::to_string(size) + ".bin"] = bytes;
        }
        manager.cd("/ramdisc/", ~0u);
    }
    VoStorageManager manager;
    std::map<std::string, std::vector<std::uint8_t>> files;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void reportAllocations(benchmark::State& state, long before) {
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/op"] =
        benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
#else
    (void)state;
    (void)before;
#endif
}

void StorageRead(benchmark::State& state, const char* pattern) {
    Fixture& f = fixture();
    char path[64];
    std::snprintf(path, sizeof path, pattern, state.range(0));
    alignas(16) static std::uint8_t target[65536];
    VoBuffer buffer{target, sizeof target};
    gCounting = true;
    const long before = gAllocations.load();
    for (auto _ : state) {
        VoStorageOpRef op = f.manager.read(path, buffer, 0, 0, VoFilePriority::normal, true, ~0u);
        if (!op || op->m_result != VO_EOK) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(target[0]);
    }
    gCounting = false;
    reportAllocations(state, before);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Storage_read(benchmark::State& state) { StorageRead(state, "/ramdisc/file%ld.bin"); }
void Storage_readRelative(benchmark::State& state) { StorageRead(state, "file%ld.bin"); }
void Storage_readNormalised(benchmark::State& state) { StorageRead(state, "/ramdisc/sub/../file%ld.bin"); }

void Storage_exists(benchmark::State& state) {
    Fixture& f = fixture();
    gCounting = true;
    const long before = gAllocations.load();
    for (auto _ : state) {
        VoStorageOpRef op = f.manager.exists("/ramdisc/file64.bin", ~0u);
        if (!op || op->m_result != VO_EOK) state.SkipWithError("exists failed");
    }
    gCounting = false;
    reportAllocations(state, before);
}

void Map_lookupCopy(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string name = "file" + std::to_string(state.range(0)) + ".bin";
    alignas(16) static std::uint8_t target[65536];
    for (auto _ : state) {
        auto found = f.files.find(name);
        std::memcpy(target, found->second.data(), found->second.size());
        benchmark::DoNotOptimize(target[0]);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Map_find(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string name = "file64.bin";
    for (auto _ : state) benchmark::DoNotOptimize(f.files.find(name));
}

BENCHMARK(Storage_read)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(Storage_readRelative)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(Storage_readNormalised)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(Map_lookupCopy)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(Storage_exists);
BENCHMARK(Map_find);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nStorage manager over a RAM disc against a std::map lookup plus memcpy (time ratio):\n");
        times.PrintSizeRatios("Storage_read", "Map_lookupCopy", kSizes);
        times.PrintSizeRatios("Storage_readRelative", "Map_lookupCopy", kSizes);
        times.PrintSizeRatios("Storage_readNormalised", "Map_lookupCopy", kSizes);
        if (times["Storage_exists"] > 0 && times["Map_find"] > 0)
            std::printf("  Storage_exists / Map_find: %.2f\n", times["Storage_exists"] / times["Map_find"]);
    });
}

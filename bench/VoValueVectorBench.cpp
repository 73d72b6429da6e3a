// Value vectors of int32 elements written to and read from memory, beside a
// memcpy of the same record bytes. After the table, each time as a ratio to
// the memcpy's.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchRatios.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "types/VoValueVector.h"

namespace {

using namespace vorn;

VoMemorySystem& pool() {
    static VoMemorySystem system(VoAllocInitialiser(0, "bench", nullptr));
    return system;
}

void fill(VoValueVector& vector, std::int64_t count) {
    const VoTypeInfo& int32 = VoSingleton<TypeInfo_VOint32>::it();
    for (std::int64_t i = 0; i < count; ++i) {
        VoVariant* value = int32.createValue(pool());
        static_cast<VoVariantValue<int>*>(value)->setValue(static_cast<int>(i * 7919));
        vector.append(value);
    }
}

std::vector<std::uint8_t> record(std::int64_t count) {
    VoValueVector vector(pool());
    fill(vector, count);
    std::vector<std::uint8_t> bytes(4 + 8 * static_cast<std::size_t>(count));
    VoStreamMemory stream(bytes.data(), bytes.size());
    vector.writeToStream(stream, VoEndianType::Little);
    return bytes;
}

void VectorWrite(benchmark::State& state) {
    VoValueVector vector(pool());
    fill(vector, state.range(0));
    std::vector<std::uint8_t> bytes(4 + 8 * static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        VoStreamMemory stream(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(vector.writeToStream(stream, VoEndianType::Little));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void VectorRead(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = record(state.range(0));
    VoValueVector vector(pool());
    for (auto _ : state) {
        VoStreamMemoryRO stream(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(vector.readFromStream(stream, VoEndianType::Little));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void Memcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = record(state.range(0));
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK(VectorWrite)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(VectorRead)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(Memcpy)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nValue vector time / memcpy of the record's bytes:\n");
        for (const char* operation : {"VectorWrite", "VectorRead"})
            for (long n : {16L, 256L, 4096L}) {
                const std::string ours = std::string(operation) + "/" + std::to_string(n);
                const std::string peer = "Memcpy/" + std::to_string(n);
                if (times[ours] > 0 && times[peer] > 0)
                    std::printf("  %-11s %5ld elements: %.1f\n", operation, n, times[ours] / times[peer]);
            }
    });
}

// typeIsA on a chain of five reflected classes beside dynamic_cast on the
// same C++ classes: a hit four levels up and a miss that walks the chain.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchRatios.h"
#include "core/serialisation/VoObjectTypeInfo.h"

namespace {

using namespace vorn;

struct Level0 {
    static VoObjectTypeInfo s_oti_classInfo;
    virtual ~Level0() = default;
    virtual const VoObjectTypeInfo& instanceOtiInfo() const { return s_oti_classInfo; }
};
#define BENCH_LEVEL(Name, Parent)                                                            \
    struct Name : Parent {                                                                   \
        static VoObjectTypeInfo s_oti_classInfo;                                             \
        const VoObjectTypeInfo& instanceOtiInfo() const override { return s_oti_classInfo; } \
    };                                                                                       \
    VoObjectTypeInfo Name::s_oti_classInfo(#Name, &Parent::s_oti_classInfo);
VoObjectTypeInfo Level0::s_oti_classInfo("Level0", &VoOtiNullClass::s_oti_classInfo);
BENCH_LEVEL(Level1, Level0)
BENCH_LEVEL(Level2, Level1)
BENCH_LEVEL(Level3, Level2)
BENCH_LEVEL(Level4, Level3)
BENCH_LEVEL(Beside, Level0)
#undef BENCH_LEVEL

void TypeIsAHit(benchmark::State& state) {
    Level4 object;
    const Level0* base = &object;
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        benchmark::DoNotOptimize(base->instanceOtiInfo().typeIsA(Level1::s_oti_classInfo));
    }
}

void DynamicCastHit(benchmark::State& state) {
    Level4 object;
    const Level0* base = &object;
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        benchmark::DoNotOptimize(dynamic_cast<const Level1*>(base));
    }
}

void TypeIsAMiss(benchmark::State& state) {
    Level4 object;
    const Level0* base = &object;
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        benchmark::DoNotOptimize(base->instanceOtiInfo().typeIsA(Beside::s_oti_classInfo));
    }
}

void DynamicCastMiss(benchmark::State& state) {
    Level4 object;
    const Level0* base = &object;
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        benchmark::DoNotOptimize(dynamic_cast<const Beside*>(base));
    }
}

BENCHMARK(TypeIsAHit);
BENCHMARK(DynamicCastHit);
BENCHMARK(TypeIsAMiss);
BENCHMARK(DynamicCastMiss);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\ntypeIsA time / dynamic_cast time, five levels deep:\n");
        for (const char* kind : {"Hit", "Miss"}) {
            const double ours = times[std::string("TypeIsA") + kind];
            const double peer = times[std::string("DynamicCast") + kind];
            if (ours > 0 && peer > 0) std::printf("  %-4s %.2f\n", kind, ours / peer);
        }
    });
}

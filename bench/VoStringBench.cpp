// The engine's string and UTF functions work in caller buffers: heap
// allocations over 10^5 rounds of copy, append, format, search, replace and
// UTF-8/UTF-16 conversion, beside the same work done with std::string.
//
// Allocations are counted by interposing malloc/calloc/realloc (operator new
// goes through malloc). Sanitizer builds interpose malloc themselves, so
// there the counts are not available.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/kernel/VoString.h"
#include "core/kernel/VoUnicode.h"

#include "AllocationCounter.h"

namespace {

using namespace vorn;

constexpr long kRounds = 100000;
const char kPath[] = "data/tracks/monaco/caf\xc3\xa9_t\xc3\xa9l\xc3\xa9metrie_sector.xml";

// One round of engine work: everything in fixed buffers.
void EngineRound() {
    char path[260];
    voStrCopy(path, kPath, sizeof path);
    voStrConcat(path, ".bak", sizeof path);
    char id[32];
    voStrSprintf(id, sizeof id, "jc_%s_%u", "render", 7u);
    VoStringStatic<260> name(path);
    std::uint32_t at = 0;
    benchmark::DoNotOptimize(name.findLeft("monaco", at));
    name.replace("sector", "lap");
    char16_t wide[260];
    voUTF16FromUTF8(wide, 260, name.c_str());
    char back[260];
    voUTF8FromUTF16(back, sizeof back, wide);
    benchmark::DoNotOptimize(voStrWildCmp("*.xml.bak", path));
    benchmark::DoNotOptimize(back[0] + id[0]);
}

// The same round with std::string.
void StdRound() {
    std::string path(kPath);
    path += ".bak";
    std::string id = "jc_" + std::string("render") + "_" + std::to_string(7u);
    std::string name(path);
    benchmark::DoNotOptimize(name.find("monaco"));
    name.replace(name.find("sector"), 6, "lap");
    std::u16string wide;
    for (const char* p = name.c_str(); *p;) {
        VoUnicodeChar c;
        p = voUTF8ReadChar(p, c);
        if (!p) break;
        std::uint32_t cp = c.codePoint();
        if (cp >= 0x10000) {
            wide += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<char16_t>(cp);
        }
    }
    std::string back;
    for (char16_t u : wide) back += static_cast<char>(u);  // width only; the counts are what matter
    benchmark::DoNotOptimize(path.size() > 8 && path.compare(path.size() - 8, 8, ".xml.bak") == 0);
    benchmark::DoNotOptimize(back.size() + id.size());
}

template <typename Round>
long CountAllocations(Round round) {
    gAllocations = 0;
    gCounting = true;
    for (long i = 0; i < kRounds; ++i) round();
    gCounting = false;
    return gAllocations.load();
}

// One run, both sides: each side's allocations and their ratio.
void BM_AllocationsPer100kRounds(benchmark::State& state) {
    EngineRound();
    StdRound();
    [[maybe_unused]] long engine = 0, peer = 0;
    for (auto _ : state) {
        engine = CountAllocations(EngineRound);
        peer = CountAllocations(StdRound);
    }
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["engine_allocs"] = static_cast<double>(engine);
    state.counters["std_string_allocs"] = static_cast<double>(peer);
    // engine + 1 keeps the ratio finite when the engine side allocates nothing.
    state.counters["std_over_engine"] = static_cast<double>(peer) / static_cast<double>(engine + 1);
#else
    state.SetLabel("allocation counts need a build without sanitizers");
#endif
}
BENCHMARK(BM_AllocationsPer100kRounds)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EngineRound(benchmark::State& state) {
    for (auto _ : state) EngineRound();
}
BENCHMARK(BM_EngineRound);

void BM_StdStringRound(benchmark::State& state) {
    for (auto _ : state) StdRound();
}
BENCHMARK(BM_StdStringRound);

}  // namespace

BENCHMARK_MAIN();

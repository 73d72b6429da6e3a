// Repeated conversions of one CString reuse its buffers: heap allocations over
// 10^6 conversions, beside a baseline that builds a fresh std::string each time.
//
// Allocations are counted by interposing malloc/calloc/realloc (a realloc that
// hands back a different block counts as one). Sanitizer builds interpose
// malloc themselves, so there the counts are not available.

#include "Carbon/Text/CString.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "AllocationCounter.h"

namespace {

constexpr long kConversions = 1000000;

// 60 units, some outside ASCII, so every encoding has real work to do.
CString Sample() {
    return CString("Grand Prix de Monaco \xe2\x80\x93 Qualifying, caf\xc3\xa9 \xc3\x9f\xc3\xa9 t\xc3\xa9l\xc3\xa9metrie",
                   -2, kCFStringEncodingUTF8);
}

// The baseline: the same conversion into a freshly made std::string each time.
std::string FreshUTF8(const CString& s) {
    CFStringRef text = s.GetCFString();
    CFRange all = CFRangeMake(0, CFStringGetLength(text));
    CFIndex needed = 0;
    CFStringGetBytes(text, all, kCFStringEncodingUTF8, '?', false, nullptr, 0, &needed);
    std::string out(static_cast<size_t>(needed), '\0');
    CFStringGetBytes(text, all, kCFStringEncodingUTF8, '?', false, reinterpret_cast<UInt8*>(out.data()), needed,
                     &needed);
    return out;
}

template <typename Convert>
long CountAllocations(Convert convert) {
    gAllocations = 0;
    gCounting = true;
    for (long i = 0; i < kConversions; ++i) convert();
    gCounting = false;
    return gAllocations.load();
}

// One run, both sides: the counters hold each side's allocations and their ratio.
void BM_AllocationsPerMillionConversions(benchmark::State& state) {
    CString s = Sample();
    // First use builds the 8-bit table and sizes the buffers: not what is measured.
    s.GetUTF8();
    s.GetUTF16();
    s.GetNarrow(kCFStringEncodingWindowsLatin1);
    FreshUTF8(s);
    long reuse = 0, fresh = 0;
    for (auto _ : state) {
        reuse = CountAllocations([&] { benchmark::DoNotOptimize(s.GetUTF8()); });
        reuse += CountAllocations([&] { benchmark::DoNotOptimize(s.GetUTF16()); });
        reuse += CountAllocations([&] { benchmark::DoNotOptimize(s.GetNarrow(kCFStringEncodingWindowsLatin1)); });
        fresh = CountAllocations([&] { benchmark::DoNotOptimize(FreshUTF8(s)); });
        fresh *= 3; // the same three million conversions
    }
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["CString_allocs"] = static_cast<double>(reuse);
    state.counters["fresh_string_allocs"] = static_cast<double>(fresh);
    // reuse + 1 keeps the ratio finite when the CString side allocates nothing.
    state.counters["fresh_over_CString"] = static_cast<double>(fresh) / static_cast<double>(reuse + 1);
#else
    state.SetLabel("allocation counts need a build without sanitizers");
#endif
}
BENCHMARK(BM_AllocationsPerMillionConversions)->Iterations(1)->Unit(benchmark::kMillisecond);

// Time of the two approaches, side by side.
void BM_CStringGetUTF8(benchmark::State& state) {
    CString s = Sample();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetUTF8());
}
BENCHMARK(BM_CStringGetUTF8);

void BM_FreshStdStringUTF8(benchmark::State& state) {
    CString s = Sample();
    for (auto _ : state) benchmark::DoNotOptimize(FreshUTF8(s));
}
BENCHMARK(BM_FreshStdStringUTF8);

void BM_CStringGetNarrowWindowsLatin1(benchmark::State& state) {
    CString s = Sample();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetNarrow(kCFStringEncodingWindowsLatin1));
}
BENCHMARK(BM_CStringGetNarrowWindowsLatin1);

} // namespace

BENCHMARK_MAIN();

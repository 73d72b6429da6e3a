// Code-page conversion of the emulation (WideCharToMultiByte and
// MultiByteToWideChar) against iconv on the same text: each benchmark times
// both sides in one run and reports ours_over_iconv (below 1: ours is faster).

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <string>

#include "Tovrash/WinNls.h"

namespace {

constexpr int kCalls = 5000;

// 60 units, some outside ASCII; and a plain ASCII line of the same length.
const std::u16string kMixed = u"Grand Prix de Monaco \u2013 Qualifying, caf\u00e9 \u00df\u00e9 t\u00e9l\u00e9metrie \u20ac 12";
const std::u16string kAscii = u"Grand Prix de Monaco - Qualifying, cafe, telemetry data 12345";

template <typename Ours, typename Peer>
void Compare(benchmark::State& state, Ours ours, Peer peer) {
    using Clock = std::chrono::steady_clock;
    double oursNs = 0, peerNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kCalls; ++i) ours();
        auto t1 = Clock::now();
        for (int i = 0; i < kCalls; ++i) peer();
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peerNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["ours_ns_per_call"] = oursNs / calls;
    state.counters["iconv_ns_per_call"] = peerNs / calls;
    state.counters["ours_over_iconv"] = oursNs / peerNs;
}

// One converter kept open, as a caller that converts often would.
struct Iconv {
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd); }
    std::size_t Run(const void* in, std::size_t inBytes, char* out, std::size_t outBytes) {
        char* src = const_cast<char*>(static_cast<const char*>(in));
        char* dst = out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &src, &inBytes, &dst, &outBytes);
        return static_cast<std::size_t>(dst - out);
    }
    iconv_t cd;
};

char gNarrow[512];
char16_t gWide[256];

void WideToNarrow(benchmark::State& state, unsigned int codePage, const char* iconvName, const std::u16string& text) {
    Iconv converter(iconvName, "UTF-16LE");
    Compare(
        state,
        [&] { benchmark::DoNotOptimize(Tovrash::WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), gNarrow, sizeof gNarrow, nullptr, nullptr)); },
        [&] { benchmark::DoNotOptimize(converter.Run(text.data(), text.size() * 2, gNarrow, sizeof gNarrow)); });
}

void NarrowToWide(benchmark::State& state, unsigned int codePage, const char* iconvName, const std::u16string& text) {
    std::string narrow(256, '\0');
    narrow.resize(static_cast<std::size_t>(Tovrash::WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), 256, nullptr, nullptr)));
    Iconv converter("UTF-16LE", iconvName);
    Compare(
        state,
        [&] { benchmark::DoNotOptimize(Tovrash::MultiByteToWideChar(codePage, 0, narrow.c_str(), static_cast<int>(narrow.size()), gWide, 256)); },
        [&] { benchmark::DoNotOptimize(converter.Run(narrow.data(), narrow.size(), reinterpret_cast<char*>(gWide), sizeof gWide)); });
}

void BM_WideToUTF8_Mixed(benchmark::State& s) { WideToNarrow(s, 65001, "UTF-8", kMixed); }
void BM_WideToUTF8_Ascii(benchmark::State& s) { WideToNarrow(s, 65001, "UTF-8", kAscii); }
void BM_WideTo1252_Mixed(benchmark::State& s) { WideToNarrow(s, 1252, "CP1252", kMixed); }
void BM_UTF8ToWide_Mixed(benchmark::State& s) { NarrowToWide(s, 65001, "UTF-8", kMixed); }
void BM_UTF8ToWide_Ascii(benchmark::State& s) { NarrowToWide(s, 65001, "UTF-8", kAscii); }
void BM_1252ToWide_Mixed(benchmark::State& s) { NarrowToWide(s, 1252, "CP1252", kMixed); }
BENCHMARK(BM_WideToUTF8_Mixed);
BENCHMARK(BM_WideToUTF8_Ascii);
BENCHMARK(BM_WideTo1252_Mixed);
BENCHMARK(BM_UTF8ToWide_Mixed);
BENCHMARK(BM_UTF8ToWide_Ascii);
BENCHMARK(BM_1252ToWide_Mixed);

}  // namespace

BENCHMARK_MAIN();

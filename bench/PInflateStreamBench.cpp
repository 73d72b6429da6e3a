// The scene graph's inflate stream beside zlib's inflate (gzip wrapper, so
// both check the CRC-32) over the same gzip members: text-like data and a
// mixture with incompressible runs. Both deliver into the same buffer, in
// reads of 7,500 bytes or more. Heap allocations are counted after the
// stream is constructed (there must be none) and per zlib decode.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchRatios.h"
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PInflateStream.h"
#include "ZNDX/Core/PMemoryStream.h"


namespace {

constexpr std::size_t kPlainSize = 4 << 20;

std::string plainData(int kind) {
    std::mt19937 random(42);
    static const char* const kWords[] = {"wheel ", "tyre ", "apex ", "<node name=\"", "\"/>\n", "chicane ", "1.000 "};
    std::string out;
    while (out.size() < kPlainSize) {
        if (kind == 1 && random() % 8 == 0) {
            for (int i = 0; i < 4096; ++i) out += char(random());
        } else {
            out += kWords[random() % 7];
        }
    }
    out.resize(kPlainSize);
    return out;
}

std::string gzipOf(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const std::string& gzipped(int kind) {
    static const std::string text = gzipOf(plainData(0));
    static const std::string mixed = gzipOf(plainData(1));
    return kind ? mixed : text;
}

void finish(benchmark::State& state, long allocations) {
    state.SetBytesProcessed(state.iterations() * std::int64_t(kPlainSize));
    state.counters["allocs/decode"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}

void PInflate(benchmark::State& state) {
    const std::string& data = gzipped(int(state.range(0)));
    const unsigned piece = unsigned(state.range(1));
    char name[64];
    std::snprintf(name, sizeof name, "(%llx:%zu)", (unsigned long long)(std::uintptr_t)data.data(), data.size());
    std::vector<char> out(piece);
    long allocations = 0;
    for (auto _ : state) {
        ZNDX::PStream* stream = ZNDX::PInflateStream::create(ZNDX::PMemoryStream::create(name, "memory", true));
        gAllocations = 0;
        gCounting = true;
        std::size_t total = 0;
        while (unsigned n = stream->get(out.data(), piece)) total += n;
        gCounting = false;
        allocations += gAllocations.load();
        if (total != kPlainSize || stream->getStatus() != 0) state.SkipWithError("wrong output");
        ZNDX::PStream::closeAndDestroy(stream);
    }
    finish(state, allocations);
}

void ZlibInflate(benchmark::State& state) {
    const std::string& data = gzipped(int(state.range(0)));
    const unsigned piece = unsigned(state.range(1));
    std::vector<char> out(piece);
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, 31);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = uInt(data.size());
        int result = Z_OK;
        std::size_t total = 0;
        while (result == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = piece;
            result = inflate(&z, Z_NO_FLUSH);
            total += piece - z.avail_out;
        }
        inflateEnd(&z);
        if (result != Z_STREAM_END || total != kPlainSize) state.SkipWithError("wrong output");
    }
    gCounting = false;
    finish(state, gAllocations.load());
}

// Arguments: data kind (0 text, 1 with incompressible runs), bytes per read.
#define CASES Args({0, 7500})->Args({0, 65536})->Args({1, 7500})->Args({1, 65536})->Unit(benchmark::kMillisecond)
BENCHMARK(PInflate)->CASES;
BENCHMARK(ZlibInflate)->CASES;

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nPInflateStream time / zlib inflate time:\n");
        for (const char* kind : {"0", "1"})
            for (const char* piece : {"7500", "65536"}) {
                const std::string suffix = std::string("/") + kind + "/" + piece;
                const double ours = times["PInflate" + suffix];
                const double peer = times["ZlibInflate" + suffix];
                if (ours > 0 && peer > 0)
                    std::printf("  %s, reads of %5s bytes: %.2f\n", *kind == '0' ? "text " : "mixed", piece,
                                ours / peer);
            }
#ifndef TZ_COUNT_ALLOCATIONS
        std::printf("(sanitizer build: allocations not counted)\n");
#endif
    });
}

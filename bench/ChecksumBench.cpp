// The porting layer's checksums beside their peers over the same blocks
// (64 bytes to 1 MiB): CRC-32 and Adler-32 beside zlib's, MD5 beside
// OpenSSL's (a reused EVP context) and Crypto++'s; the Internet checksum
// alone (no library offers it). Heap allocations per call are counted
// (none are allowed). After the table, each time as a ratio to the peer's.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "Carbon/Security/CDataEncrypt.h"
#include "BenchRatios.h"

namespace {

std::vector<unsigned char> Block(std::int64_t size) {
    std::mt19937 random(11);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    for (auto& byte : out) byte = static_cast<unsigned char>(random());
    return out;
}

// Runs `body` per iteration over one block, counting allocations.
template <typename Body>
void Measure(benchmark::State& state, Body body) {
    const auto data = Block(state.range(0));
    const auto size = static_cast<std::uint32_t>(data.size());
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) body(data.data(), size);
    gCounting = false;
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["allocs/call"] = benchmark::Counter(double(gAllocations.load()) / double(state.iterations()));
}

void OursCrc32(benchmark::State& state) {
    std::uint32_t crc = 0;
    Measure(state, [&](const unsigned char* data, std::uint32_t size) {
        crc = CDataEncrypt::ChecksumCrc32(data, size, crc);
        benchmark::DoNotOptimize(crc);
    });
}
void ZlibCrc32(benchmark::State& state) {
    uLong crc = 0;
    Measure(state, [&](const unsigned char* data, std::uint32_t size) {
        crc = crc32(crc, data, size);
        benchmark::DoNotOptimize(crc);
    });
}
void OursAdler32(benchmark::State& state) {
    Measure(state, [&](const unsigned char* data, std::uint32_t size) {
        benchmark::DoNotOptimize(CDataEncrypt::ChecksumAdler32(data, size, 1));
    });
}
void ZlibAdler32(benchmark::State& state) {
    Measure(state, [&](const unsigned char* data, std::uint32_t size) {
        benchmark::DoNotOptimize(adler32(1, data, size));
    });
}
void OursMD5(benchmark::State& state) {
    Measure(state, [&](const unsigned char* data, std::uint32_t size) {
        MD5Digest digest = CDataEncrypt::ChecksumMD5(data, static_cast<std::int32_t>(size));
        benchmark::DoNotOptimize(digest);
    });
}
void OpenSSLMD5(benchmark::State& state) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    Measure(state, [&](const unsigned char* data, std::uint32_t size) {
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        EVP_DigestUpdate(context, data, size);
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        benchmark::DoNotOptimize(digest);
    });
    EVP_MD_CTX_free(context);
}
void CryptoppMD5(benchmark::State& state) {
    CryptoPP::Weak::MD5 md5;
    unsigned char digest[16];
    Measure(state, [&](const unsigned char* data, std::uint32_t size) {
        md5.CalculateDigest(digest, data, size);
        benchmark::DoNotOptimize(digest);
    });
}
void OursInternet(benchmark::State& state) {
    Measure(state, [&](const unsigned char* data, std::uint32_t size) {
        benchmark::DoNotOptimize(CDataEncrypt::ChecksumInternet(data, size));
    });
}

#define SIZES RangeMultiplier(16)->Range(64, 1 << 20)
BENCHMARK(OursCrc32)->SIZES;
BENCHMARK(ZlibCrc32)->SIZES;
BENCHMARK(OursAdler32)->SIZES;
BENCHMARK(ZlibAdler32)->SIZES;
BENCHMARK(OursMD5)->SIZES;
BENCHMARK(OpenSSLMD5)->SIZES;
BENCHMARK(CryptoppMD5)->SIZES;
BENCHMARK(OursInternet)->SIZES;

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const std::vector<long> sizes = {64L, 256L, 4096L, 65536L, 1L << 20};
        std::printf("\ntime of ours / time of the peer:\n");
        times.PrintSizeRatios("OursCrc32", "ZlibCrc32", sizes);
        times.PrintSizeRatios("OursAdler32", "ZlibAdler32", sizes);
        times.PrintSizeRatios("OursMD5", "OpenSSLMD5", sizes);
        times.PrintSizeRatios("OursMD5", "CryptoppMD5", sizes);
#ifndef TZ_COUNT_ALLOCATIONS
        std::printf("(sanitizer build: allocations not counted)\n");
#endif
    });
}

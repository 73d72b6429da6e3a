// SHA-256 through the emulated CryptoAPI and the engine's hasher beside
// Crypto++ used directly and OpenSSL (a reused EVP context), over the same
// blocks (64 bytes to 1 MiB). Heap allocations are counted per digest and per
// add: adding data and reading the value allocate nothing; each new hash
// object (CryptCreateHash, which the engine's hasher calls once per digest)
// costs its handle. After the table, each time as a ratio to Crypto++'s and
// OpenSSL's.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cryptopp/sha.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "Tovrash/WinCrypt.h"
#include "core/cryptography/VoHashSHA256.h"
#include "BenchRatios.h"

using namespace Tovrash;

namespace {

std::vector<unsigned char> Block(std::int64_t size) {
    std::mt19937 random(13);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    for (auto& byte : out) byte = static_cast<unsigned char>(random());
    return out;
}

template <typename Body>
void Measure(benchmark::State& state, Body body) {
    const auto data = Block(state.range(0));
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) body(data.data(), static_cast<DWORD>(data.size()));
    gCounting = false;
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["allocs/digest"] = benchmark::Counter(double(gAllocations.load()) / double(state.iterations()));
}

// The engine's use: one hasher, add then getDigest (a hash object per digest).
void EngineHasher(benchmark::State& state) {
    vorn::VoHashSHA256 hasher;
    vorn::VoHashSHA256::Digest digest;
    Measure(state, [&](const unsigned char* data, DWORD size) {
        hasher.add(data, size);
        hasher.getDigest(digest);
        benchmark::DoNotOptimize(digest);
    });
}

// One hash handle kept: CryptHashData then HP_HASHVAL, which restarts it.
void CryptoApiKeptHash(benchmark::State& state) {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT);
    CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash);
    BYTE digest[32];
    Measure(state, [&](const unsigned char* data, DWORD size) {
        CryptHashData(hash, data, size, 0);
        DWORD length = sizeof digest;
        CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
        benchmark::DoNotOptimize(digest);
    });
    CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
}

void CryptoppDirect(benchmark::State& state) {
    CryptoPP::SHA256 sha;
    unsigned char digest[32];
    Measure(state, [&](const unsigned char* data, DWORD size) {
        sha.Update(data, size);
        sha.Final(digest);
        benchmark::DoNotOptimize(digest);
    });
}

void OpenSSL(benchmark::State& state) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    Measure(state, [&](const unsigned char* data, DWORD size) {
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        EVP_DigestUpdate(context, data, size);
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        benchmark::DoNotOptimize(digest);
    });
    EVP_MD_CTX_free(context);
}

// The hashing path alone: 4 KiB adds into one digest in progress.
void EngineAddOnly(benchmark::State& state) {
    vorn::VoHashSHA256 hasher;
    const auto data = Block(4096);
    hasher.add(data.data(), 0);  // the hash object exists before counting starts
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) hasher.add(data.data(), data.size());
    gCounting = false;
    state.SetBytesProcessed(state.iterations() * 4096);
    state.counters["allocs/add"] = benchmark::Counter(double(gAllocations.load()) / double(state.iterations()));
}

#define SIZES RangeMultiplier(16)->Range(64, 1 << 20)
BENCHMARK(EngineHasher)->SIZES;
BENCHMARK(CryptoApiKeptHash)->SIZES;
BENCHMARK(CryptoppDirect)->SIZES;
BENCHMARK(OpenSSL)->SIZES;
BENCHMARK(EngineAddOnly);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const std::vector<long> sizes = {64L, 256L, 4096L, 65536L, 1L << 20};
        std::printf("\ntime of ours / time of the peer:\n");
        for (const char* ours : {"EngineHasher", "CryptoApiKeptHash"})
            for (const char* peer : {"CryptoppDirect", "OpenSSL"}) times.PrintSizeRatios(ours, peer, sizes);
#ifndef TZ_COUNT_ALLOCATIONS
        std::printf("(sanitizer build: allocations not counted)\n");
#endif
    });
}

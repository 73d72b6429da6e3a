// The engine's AES-256 (ECB, whole blocks) against OpenSSL's EVP, its random
// generator against std::mt19937, and its RSA public-key operation against
// OpenSSL's BN_mod_exp on the same 1024-bit numbers. Each comparison also runs
// both sides in one benchmark and reports their ratio (engine / peer), and the
// engine's paths report the allocations they made (release builds only: the
// sanitizers own malloc). OpenSSL uses the processor's AES instructions when
// it has them; OPENSSL_ia32cap="~0x200000200000000" in the environment makes
// it use its table-free software AES instead, a like-for-like peer.
#include <benchmark/benchmark.h>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "core/cryptography/VoAES.h"
#include "core/cryptography/VoRSA.h"
#include "core/kernel/VoRandom.h"

#include "AllocationCounter.h"

namespace {

constexpr int kBytes = 4096;
const char kKeyText[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

struct AesFixture {
    AesFixture() : plain(kBytes), out(kBytes + 16) {
        key.setKey(kKeyText);
        std::mt19937 random(1);
        for (auto& b : plain) b = static_cast<unsigned char>(random());
        unsigned char raw[32];
        for (int i = 0; i < 32; ++i) raw[i] = static_cast<unsigned char>(std::stoi(std::string(kKeyText + 2 * i, 2), nullptr, 16));
        ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, raw, nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
    }
    ~AesFixture() { EVP_CIPHER_CTX_free(ctx); }

    void engine(vorn::VoAESEncrypt& cipher) {
        unsigned long written = 0;
        cipher.encryptNoHeader(plain.data(), kBytes, out.data(), kBytes, &written);
        benchmark::DoNotOptimize(out.data());
    }
    void openssl() {
        int written = 0;
        EVP_EncryptUpdate(ctx, out.data(), &written, plain.data(), kBytes);
        benchmark::DoNotOptimize(out.data());
    }

    vorn::VoAESKey key;
    std::vector<unsigned char> plain, out;
    EVP_CIPHER_CTX* ctx;
};

template <class F>
double seconds(F&& f, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// ---------------------------------------------------------------- AES

static void BM_AES256_Engine(benchmark::State& state) {
    AesFixture f;
    vorn::VoAESEncrypt cipher(f.key);
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) f.engine(cipher);
    gCounting = false;
    state.counters["allocations"] = static_cast<double>(gAllocations.load());
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_AES256_Engine);

static void BM_AES256_EngineBlockFormat(benchmark::State& state) {
    AesFixture f;
    vorn::VoAESEncrypt encrypt(f.key);
    vorn::VoAESDecrypt decrypt(f.key);
    std::vector<unsigned char> back(kBytes);
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        unsigned long n = 0;
        encrypt.encrypt(f.plain.data(), kBytes, f.out.data(), f.out.size(), &n);
        decrypt.decrypt(f.out.data(), n, back.data(), kBytes, &n);
        benchmark::DoNotOptimize(back.data());
    }
    gCounting = false;
    state.counters["allocations"] = static_cast<double>(gAllocations.load());
    state.SetBytesProcessed(state.iterations() * kBytes * 2);
}
BENCHMARK(BM_AES256_EngineBlockFormat);

static void BM_AES256_OpenSSL(benchmark::State& state) {
    AesFixture f;
    for (auto _ : state) f.openssl();
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_AES256_OpenSSL);

static void BM_AES256_RatioEngineToOpenSSL(benchmark::State& state) {
    AesFixture f;
    vorn::VoAESEncrypt cipher(f.key);
    double ratio = 0;
    for (auto _ : state) {
        const double engine = seconds([&] { f.engine(cipher); }, 2000);
        const double peer = seconds([&] { f.openssl(); }, 2000);
        ratio = engine / peer;
    }
    state.counters["engine_over_openssl"] = ratio;
}
BENCHMARK(BM_AES256_RatioEngineToOpenSSL)->Iterations(5);

// ---------------------------------------------------------------- random numbers

static void BM_Random_Engine(benchmark::State& state) {
    vorn::VoRandom random(12345);
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) benchmark::DoNotOptimize(random.rand());
    gCounting = false;
    state.counters["allocations"] = static_cast<double>(gAllocations.load());
}
BENCHMARK(BM_Random_Engine);

static void BM_Random_StdMt19937(benchmark::State& state) {
    std::mt19937 random(12345);
    for (auto _ : state) benchmark::DoNotOptimize(random());
}
BENCHMARK(BM_Random_StdMt19937);

static void BM_Random_RatioEngineToStd(benchmark::State& state) {
    constexpr int kRounds = 1 << 22;
    vorn::VoRandom engine(12345);
    std::mt19937 peer(12345);
    double ratio = 0;
    for (auto _ : state) {
        std::uint32_t sink = 0;
        const double a = seconds([&] { sink += engine.rand(); }, kRounds);
        const double b = seconds([&] { sink += static_cast<std::uint32_t>(peer()); }, kRounds);
        benchmark::DoNotOptimize(sink);
        ratio = a / b;
    }
    state.counters["engine_over_std"] = ratio;
}
BENCHMARK(BM_Random_RatioEngineToStd)->Iterations(5);

// ---------------------------------------------------------------- RSA

namespace {

// A 1024-bit modulus from two 512-bit primes, exponent 65537 and a base below
// the modulus, in both representations.
struct RsaFixture {
    RsaFixture() {
        BN_CTX* bnContext = BN_CTX_new();
        BIGNUM* p = BN_new();
        BIGNUM* q = BN_new();
        n = BN_new();
        e = BN_new();
        base = BN_new();
        result = BN_new();
        ctx = BN_CTX_new();
        do {
            BN_generate_prime_ex(p, 512, 0, nullptr, nullptr, nullptr);
            BN_generate_prime_ex(q, 512, 0, nullptr, nullptr, nullptr);
            BN_mul(n, p, q, bnContext);
        } while (BN_num_bits(n) != 1024);
        BN_set_word(e, 65537);
        BN_rand_range(base, n);
        BN_free(p);
        BN_free(q);
        BN_CTX_free(bnContext);

        unsigned char bytes[128];
        BN_bn2lebinpad(n, bytes, 128);
        key.modulus.setByteArray(bytes, 128);
        key.exponent.setValue(65537);
        key.magic = vorn::VoRSAPublicKey::kMagic;
        BN_bn2lebinpad(base, bytes, 128);
        input.setByteArray(bytes, 128);
    }
    ~RsaFixture() {
        BN_free(n);
        BN_free(e);
        BN_free(base);
        BN_free(result);
        BN_CTX_free(ctx);
    }
    bool same() const {
        unsigned char mine[128], theirs[128];
        output.getByteArray(mine, 128);
        BN_bn2lebinpad(result, theirs, 128);
        return std::memcmp(mine, theirs, 128) == 0;
    }

    BIGNUM *n, *e, *base, *result;
    BN_CTX* ctx;
    vorn::VoRSAPublicKey key;
    vorn::VoBigIntStatic<2048> input, output;
};

}  // namespace

static void BM_RSA1024_Engine(benchmark::State& state) {
    RsaFixture f;
    vorn::VoRSAEncrypt rsa(f.key);
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) rsa.usePublicKey(f.input, f.output);
    gCounting = false;
    BN_mod_exp(f.result, f.base, f.e, f.n, f.ctx);
    if (!f.same()) state.SkipWithError("engine and OpenSSL disagree");
    state.counters["allocations"] = static_cast<double>(gAllocations.load());
}
BENCHMARK(BM_RSA1024_Engine);

static void BM_RSA1024_OpenSSLModExp(benchmark::State& state) {
    RsaFixture f;
    for (auto _ : state) BN_mod_exp(f.result, f.base, f.e, f.n, f.ctx);
}
BENCHMARK(BM_RSA1024_OpenSSLModExp);

static void BM_RSA1024_RatioEngineToOpenSSL(benchmark::State& state) {
    RsaFixture f;
    vorn::VoRSAEncrypt rsa(f.key);
    double ratio = 0;
    for (auto _ : state) {
        const double a = seconds([&] { rsa.usePublicKey(f.input, f.output); }, 500);
        const double b = seconds([&] { BN_mod_exp(f.result, f.base, f.e, f.n, f.ctx); }, 500);
        ratio = a / b;
    }
    state.counters["engine_over_openssl"] = ratio;
}
BENCHMARK(BM_RSA1024_RatioEngineToOpenSSL)->Iterations(3);

BENCHMARK_MAIN();

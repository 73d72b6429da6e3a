// The transform chain's steps beside the libraries a program would call
// directly, over the same 1 MiB of text-like data with incompressible runs:
// raw inflate beside a bare zlib loop, raw LZMA decoding beside liblzma's raw
// decoder, AES-256 ECB decryption beside OpenSSL EVP, and LZSS compression
// beside zlib at level 1. Requests go through one-step chains run on the
// calling thread, as the archive device runs them without a worker set.

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "core/memory/VoMemorySystem.h"
#include "core/transform/VoChain.h"

using namespace vorn;
using namespace vorn::Transform;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kSize = 1 << 20;
const char kKey[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

const Bytes& plain() {
    static const Bytes data = [] {
        std::mt19937 random(7);
        static const char* const kWords[] = {"wheel ", "tyre ", "apex ", "<node name=\"", "\"/>\n", "chicane ", "1.000 "};
        Bytes out;
        while (out.size() < kSize) {
            if (random() % 16 == 0) {
                for (int i = 0; i < 512; ++i) out.push_back(static_cast<std::uint8_t>(random()));
            } else {
                const std::string word = kWords[random() % 7];
                out.insert(out.end(), word.begin(), word.end());
            }
        }
        out.resize(kSize);
        return out;
    }();
    return data;
}

const Bytes& deflated() {
    static const Bytes data = [] {
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        Bytes out(deflateBound(&z, kSize));
        z.next_in = const_cast<Bytef*>(plain().data());
        z.avail_in = kSize;
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }();
    return data;
}

lzma_options_lzma lzmaOptions() {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 5);
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    options.dict_size = 1 << 20;
    return options;
}

const Bytes& lzmaPacked() {
    static const Bytes data = [] {
        lzma_options_lzma options = lzmaOptions();
        lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream s = LZMA_STREAM_INIT;
        lzma_raw_encoder(&s, filters);
        Bytes out(kSize + kSize / 2);
        s.next_in = plain().data();
        s.avail_in = kSize;
        s.next_out = out.data();
        s.avail_out = out.size();
        while (lzma_code(&s, LZMA_FINISH) == LZMA_OK) {
        }
        out.resize(s.total_out);
        lzma_end(&s);
        return out;
    }();
    return data;
}

VoIAllocPool& pool() {
    static VoMemorySystem s_pool(VoAllocInitialiser(0, "transform_bench", nullptr));
    return s_pool;
}

const VoAESKey& key() {
    static const VoAESKey s_key(kKey);
    return s_key;
}

VoChainTransformOptions options() {
    VoChainTransformOptions o;
    o.pool = &pool();
    o.aesKey = &key();
    o.lzmaDictionarySize = 1 << 20;
    o.zlibLevel = 1;
    o.zlibWindowBits = 15;
    o.zlibMemoryLevel = 9;
    return o;
}

void runChain(benchmark::State& state, const char* description, const Bytes& input, std::size_t expected) {
    VoChain chain(description, nullptr, 1, pool(), options());
    Bytes out(kSize + kSize / 2);
    for (auto _ : state) {
        std::uint32_t produced = 0;
        VoRefPointerShared<VoChainOp> op = chain.transform(input.data(), static_cast<std::uint32_t>(input.size()), out.data(),
                                                           static_cast<std::uint32_t>(out.size()), &produced);
        if (!op || op->getError() != VO_EOK || (expected && produced != expected)) {
            state.SkipWithError("transform failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void BM_ChainInflate(benchmark::State& state) { runChain(state, "\x09", deflated(), kSize); }

void BM_ZlibInflate(benchmark::State& state) {
    z_stream z{};
    inflateInit2(&z, -15);
    Bytes out(kSize);
    for (auto _ : state) {
        inflateReset(&z);
        z.next_in = const_cast<Bytef*>(deflated().data());
        z.avail_in = static_cast<uInt>(deflated().size());
        z.next_out = out.data();
        z.avail_out = kSize;
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void BM_ChainLZMADecode(benchmark::State& state) { runChain(state, "\x07", lzmaPacked(), kSize); }

void BM_LiblzmaRawDecode(benchmark::State& state) {
    lzma_options_lzma options = lzmaOptions();
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes out(kSize);
    for (auto _ : state) {
        lzma_stream s = LZMA_STREAM_INIT;
        lzma_raw_decoder(&s, filters);
        s.next_in = lzmaPacked().data();
        s.avail_in = lzmaPacked().size();
        s.next_out = out.data();
        s.avail_out = out.size();
        lzma_ret result;
        while ((result = lzma_code(&s, LZMA_RUN)) == LZMA_OK && s.avail_in) {
        }
        if (s.total_out != kSize) state.SkipWithError("lzma failed");
        lzma_end(&s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void BM_ChainAESDecrypt(benchmark::State& state) { runChain(state, "\x05", plain(), kSize); }

void BM_OpenSSLAESDecrypt(benchmark::State& state) {
    const Bytes keyBytes = [] {
        Bytes b;
        for (int i = 0; i < 64; i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(kKey + i, 2), nullptr, 16)));
        return b;
    }();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(kSize + 32);
    for (auto _ : state) {
        EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, keyBytes.data(), nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        int n = 0;
        EVP_DecryptUpdate(ctx, out.data(), &n, plain().data(), static_cast<int>(kSize));
        if (n != static_cast<int>(kSize)) state.SkipWithError("EVP failed");
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void BM_ChainLZSSCompress(benchmark::State& state) { runChain(state, "\x02", plain(), 0); }

void BM_ZlibLevel1Compress(benchmark::State& state) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, kSize));
    for (auto _ : state) {
        deflateReset(&z);
        z.next_in = const_cast<Bytef*>(plain().data());
        z.avail_in = kSize;
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    deflateEnd(&z);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

BENCHMARK(BM_ChainInflate);
BENCHMARK(BM_ZlibInflate);
BENCHMARK(BM_ChainLZMADecode);
BENCHMARK(BM_LiblzmaRawDecode);
BENCHMARK(BM_ChainAESDecrypt);
BENCHMARK(BM_OpenSSLAESDecrypt);
BENCHMARK(BM_ChainLZSSCompress);
BENCHMARK(BM_ZlibLevel1Compress);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& t) {
        auto ratio = [&](const char* ours, const char* peer) {
            const double a = t[ours], b = t[peer];
            if (a > 0 && b > 0) std::printf("  %s / %s: %.2f\n", ours, peer, a / b);
        };
        std::printf("Time ratios (ours / peer, lower is better):\n");
        ratio("BM_ChainInflate", "BM_ZlibInflate");
        ratio("BM_ChainLZMADecode", "BM_LiblzmaRawDecode");
        ratio("BM_ChainAESDecrypt", "BM_OpenSSLAESDecrypt");
        ratio("BM_ChainLZSSCompress", "BM_ZlibLevel1Compress");
    });
}

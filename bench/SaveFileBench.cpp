// A 256 KiB save enciphered as the save storage does it (the engine's AES
// transform, ECB, in 64 KiB chunks through one work buffer) against
// OpenSSL's EVP AES-256-ECB; and the compressing save buffer's writes
// against bare zlib raw deflate of the same bytes in the same pieces. Run
// with OPENSSL_ia32cap="~0x200000200000000" for OpenSSL's software AES, the
// like-for-like peer.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "core/memory/VoMemorySystem.h"
#include "core/transform/VoAESKey.h"
#include "core/transform/VoTransforms.h"
#include "savegame/SerialiseBuffer.h"

namespace {

constexpr std::uint32_t kSave = 262144;
constexpr std::uint32_t kChunk = 65536;
constexpr std::uint32_t kPiece = 64;  // components write small fields
const char kKeyText[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

// Save-like bytes: small integers and repeated names.
std::vector<unsigned char> saveData() {
    std::mt19937 random(75112);
    std::vector<unsigned char> data(kSave);
    for (std::uint32_t i = 0; i < kSave; ++i)
        data[i] = (i % 16 < 4) ? static_cast<unsigned char>(random() % 8) : static_cast<unsigned char>("career_"[i % 7]);
    return data;
}

}  // namespace

static void BM_SaveEncipher_Engine(benchmark::State& state) {
    const auto plain = saveData();
    std::vector<unsigned char> work(kChunk), out(kSave);
    vorn::Transform::VoAESKey key(kKeyText);
    vorn::Transform::VoAESEncrypt<vorn::VoTransformSource> encrypt(&key);
    for (auto _ : state) {
        for (std::uint32_t at = 0; at < kSave; at += kChunk) {
            std::uint32_t produced = 0;
            encrypt.setSource(plain.data() + at, kChunk);
            encrypt.transform(work.data(), kChunk, produced);
            std::memcpy(out.data() + at, work.data(), produced);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kSave);
}
BENCHMARK(BM_SaveEncipher_Engine);

static void BM_SaveEncipher_OpenSSL(benchmark::State& state) {
    const auto plain = saveData();
    std::vector<unsigned char> work(kChunk), out(kSave);
    unsigned char raw[32];
    for (int i = 0; i < 32; ++i) raw[i] = static_cast<unsigned char>(std::stoi(std::string(kKeyText + 2 * i, 2), nullptr, 16));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, raw, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        for (std::uint32_t at = 0; at < kSave; at += kChunk) {
            int written = 0;
            EVP_EncryptUpdate(ctx, work.data(), &written, plain.data() + at, kChunk);
            std::memcpy(out.data() + at, work.data(), written);
        }
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(state.iterations() * kSave);
}
BENCHMARK(BM_SaveEncipher_OpenSSL);

static void BM_SaveDeflate_SerialiseBuffer(benchmark::State& state) {
    const auto plain = saveData();
    std::vector<unsigned char> out(kSave + 1024);
    vorn::VoIAllocPool& pool = *vorn::VoMemorySystem::getSingleton();
    voRacing::savegame::SerialiseBuffer buffer(pool, out.data(), out.size());
    buffer.initialiseEncoder();
    for (auto _ : state) {
        buffer.reset();
        for (std::uint32_t at = 0; at < kSave; at += kPiece) buffer.write(plain.data() + at, kPiece);
        buffer.finish();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["compressed"] = static_cast<double>(buffer.getHighestPosition());
    state.SetBytesProcessed(state.iterations() * kSave);
}
BENCHMARK(BM_SaveDeflate_SerialiseBuffer);

static void BM_SaveDeflate_Zlib(benchmark::State& state) {
    const auto plain = saveData();
    std::vector<unsigned char> out(kSave + 1024);
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    uLong total = 0;
    for (auto _ : state) {
        deflateReset(&stream);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        for (std::uint32_t at = 0; at < kSave; at += kPiece) {
            stream.next_in = const_cast<Bytef*>(plain.data() + at);
            stream.avail_in = kPiece;
            deflate(&stream, Z_NO_FLUSH);
        }
        deflate(&stream, Z_FINISH);
        total = stream.total_out;
        benchmark::DoNotOptimize(out.data());
    }
    deflateEnd(&stream);
    state.counters["compressed"] = static_cast<double>(total);
    state.SetBytesProcessed(state.iterations() * kSave);
}
BENCHMARK(BM_SaveDeflate_Zlib);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double encipher = times["BM_SaveEncipher_Engine"], peerEncipher = times["BM_SaveEncipher_OpenSSL"];
        const double deflate = times["BM_SaveDeflate_SerialiseBuffer"], peerDeflate = times["BM_SaveDeflate_Zlib"];
        if (encipher > 0 && peerEncipher > 0) std::printf("  save encipher / OpenSSL EVP: %.2f\n", encipher / peerEncipher);
        if (deflate > 0 && peerDeflate > 0) std::printf("  SerialiseBuffer / zlib raw deflate: %.2f\n", deflate / peerDeflate);
    });
}

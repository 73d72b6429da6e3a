// The decoding transform steps over untrusted blocks. The first input byte
// picks the decoder (bits 0-1: raw inflate, raw LZMA, LZSS, AES decrypt) and
// the size of each output call (bits 2-4); the rest is the block. Inflate
// must agree with zlib's own raw inflate whenever that decodes the whole
// block; LZSS must agree with a plain restatement of the format, and its
// encoder must round-trip the block as plain bytes.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/transform/VoTransforms.h"

using namespace vorn;
using namespace vorn::Transform;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kOutputCap = 4u << 20;

VoIAllocPool& pool() {
    static VoMemorySystem s_pool(VoAllocInitialiser(0, "fuzz_transform", nullptr));
    return s_pool;
}

// Pulls the step's output in calls of `chunk` bytes; false on an error.
bool drain(VoTransform& step, const std::uint8_t* data, std::size_t size, std::size_t chunk, Bytes& out) {
    if (step.setSource(data, static_cast<std::uint32_t>(size)) != VO_EOK) return false;
    Bytes buffer(chunk);
    while (out.size() < kOutputCap) {
        std::uint32_t produced = 0;
        if (step.transform(buffer.data(), static_cast<std::uint32_t>(chunk), produced) != VO_EOK) return false;
        if (produced > chunk) std::abort();
        out.insert(out.end(), buffer.begin(), buffer.begin() + produced);
        if (produced < chunk) return true;
    }
    return false;
}

// zlib's verdict: the bytes when the block is exactly one whole raw stream.
bool zlibInflate(const std::uint8_t* data, std::size_t size, Bytes& out) {
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK) return false;
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = static_cast<uInt>(size);
    Bytes buffer(65536);
    int result = Z_OK;
    while (result == Z_OK && out.size() < kOutputCap) {
        s.next_out = buffer.data();
        s.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&s, Z_FINISH);
        out.insert(out.end(), buffer.begin(), buffer.end() - s.avail_out);
        if (result == Z_BUF_ERROR && s.avail_out == 0) result = Z_OK;
    }
    const bool whole = result == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return whole;
}

Bytes lzssPlain(const std::uint8_t* data, std::size_t size, bool& cut) {
    Bytes ring(4096, ' '), out;
    std::size_t r = 4078, i = 0;
    cut = false;
    while (i < size) {
        const unsigned flags = data[i++];
        for (int bit = 0; bit < 8 && i < size; ++bit) {
            if (flags >> bit & 1) {
                out.push_back(ring[r] = data[i++]);
                r = (r + 1) & 4095;
            } else if (i + 1 < size) {
                const std::size_t pos = data[i] | (std::size_t(data[i + 1] & 0xF0) << 4);
                const std::size_t len = (data[i + 1] & 0x0F) + 3u;
                i += 2;
                for (std::size_t k = 0; k < len; ++k) {
                    out.push_back(ring[r] = ring[(pos + k) & 4095]);
                    r = (r + 1) & 4095;
                }
            } else {
                cut = true;
                return out;
            }
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const std::size_t kChunks[8] = {1, 7, 16, 100, 4096, 65536, 3, 1 << 20};
    const unsigned kind = data[0] & 3;
    const std::size_t chunk = kChunks[(data[0] >> 2) & 7];
    const std::uint8_t* block = data + 1;
    const std::size_t length = size - 1;
    if (length == 0) return 0;
    Bytes out;
    switch (kind) {
        case 0: {
            VoZlibDecodeContext* context = nullptr;
            if (voZlibInitialiseDecoder(context, pool(), 15, ZLIB_COMPRESSION_RAW) != VO_EOK) std::abort();
            VoZlibDecompress<VoTransformSource> step(context);
            const bool ok = drain(step, block, length, chunk, out);
            Bytes expected;
            if (zlibInflate(block, length, expected) && expected.size() < kOutputCap) {
                if (!ok || out != expected) std::abort();
            }
            break;
        }
        case 1: {
            VoLZMADecodeContext* context = nullptr;
            if (voLZMAInitialiseDecoder(context, pool(), 1u << 16) != VO_EOK) std::abort();
            VoLZMADecompress<VoTransformSource> step(context);
            drain(step, block, length, chunk, out);
            break;
        }
        case 2: {
            VoLZSSDecompress<VoTransformSource> step;
            const bool ok = drain(step, block, length, chunk, out);
            bool cut = false;
            const Bytes expected = lzssPlain(block, length, cut);
            if (expected.size() < kOutputCap && (ok == cut || (ok && out != expected))) std::abort();
            // The encoder on the same bytes taken as plain data.
            VoLZSSCompress<VoTransformSource> encoder;
            Bytes packed, back;
            if (!drain(encoder, block, length, chunk, packed)) std::abort();
            VoLZSSDecompress<VoTransformSource> decoder;
            if (!drain(decoder, packed.data(), packed.size(), chunk, back)) std::abort();
            if (back != Bytes(block, block + length)) std::abort();
            break;
        }
        default: {
            static const VoAESKey s_key("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
            VoAESDecrypt<VoTransformSource> step(&s_key);
            // Outputs of whole blocks: a shorter output can take none (VO_ENOBUFS).
            const bool ok = drain(step, block, length, chunk < 16 ? 16 : chunk / 16 * 16, out);
            if (ok != (length % 16 == 0) || (ok && out.size() != length)) std::abort();
            break;
        }
    }
    return 0;
}

#include "Carbon/Security/CDataEncrypt.h"

#include <cstring>

#include <zlib.h>

namespace {

constexpr std::uint32_t kAdlerBase = 65521;
// The longest run after which B still fits 32 bits, even when both sums start
// at 65535 (an unreduced previous value).
constexpr std::uint32_t kAdlerRun = 5552;

std::uint32_t Load32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t Rotate(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

const std::uint8_t kPad[64] = {0x80};

}  // namespace

std::uint64_t MD5Digest::GetLow64() const {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

std::uint32_t CDataEncrypt::ChecksumAdler32(const void* block, std::uint32_t size, std::uint32_t previous) {
    if (size == 0 || block == nullptr) return previous;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    std::uint32_t a = previous & 0xFFFF;
    std::uint32_t b = previous >> 16;
    while (size > 0) {
        std::uint32_t run = size < kAdlerRun ? size : kAdlerRun;
        size -= run;
        while (run >= 8) {
            a += bytes[0]; b += a;
            a += bytes[1]; b += a;
            a += bytes[2]; b += a;
            a += bytes[3]; b += a;
            a += bytes[4]; b += a;
            a += bytes[5]; b += a;
            a += bytes[6]; b += a;
            a += bytes[7]; b += a;
            bytes += 8;
            run -= 8;
        }
        while (run-- > 0) {
            a += *bytes++;
            b += a;
        }
        a %= kAdlerBase;
        b %= kAdlerBase;
    }
    return b << 16 | a;
}

std::uint32_t CDataEncrypt::ChecksumCrc32(const void* block, std::uint32_t size, std::uint32_t previous) {
    if (block == nullptr) return previous;
    return static_cast<std::uint32_t>(crc32(previous, static_cast<const Bytef*>(block), size));
}

MD5Digest CDataEncrypt::ChecksumMD5(const void* block, std::int32_t size) {
    md5_state_s state;
    md5_init(&state);
    if (size > 0 && block != nullptr) {
        md5_append(&state, static_cast<const std::uint8_t*>(block), static_cast<std::uint32_t>(size));
    }
    MD5Digest digest;
    md5_finish(&state, digest.bytes);
    return digest;
}

std::uint16_t CDataEncrypt::ChecksumInternet(const void* block, std::uint32_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    if (bytes == nullptr) size = 0;
    // A 64-bit accumulator cannot overflow for any 32-bit size; folding it
    // gives the same value as folding a 32-bit one as it goes.
    std::uint64_t sum = 0;
    std::uint32_t i = 0;
    for (; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(bytes[i]) | static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (i < size) sum += bytes[i];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

// ---- MD5 (RFC 1321) ----------------------------------------------------------

void md5_init(md5_state_s* state) {
    state->count[0] = state->count[1] = 0;
    state->abcd[0] = 0x67452301;
    state->abcd[1] = 0xEFCDAB89;
    state->abcd[2] = 0x98BADCFE;
    state->abcd[3] = 0x10325476;
}

void md5_process(md5_state_s* state, const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = Load32(block + 4 * i);
    std::uint32_t a = state->abcd[0], b = state->abcd[1], c = state->abcd[2], d = state->abcd[3];

    // The four rounds of RFC 1321, written out so the compiler keeps every
    // constant and rotation in place.
#define F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define G(x, y, z) (((x) & (z)) | ((y) & ~(z)))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
#define MD5_STEP(f, a, b, c, d, input, shift) a = b + Rotate(a + f(b, c, d) + (input), shift)
    MD5_STEP(F, a, b, c, d, x[0] + 0xd76aa478u, 7);
    MD5_STEP(F, d, a, b, c, x[1] + 0xe8c7b756u, 12);
    MD5_STEP(F, c, d, a, b, x[2] + 0x242070dbu, 17);
    MD5_STEP(F, b, c, d, a, x[3] + 0xc1bdceeeu, 22);
    MD5_STEP(F, a, b, c, d, x[4] + 0xf57c0fafu, 7);
    MD5_STEP(F, d, a, b, c, x[5] + 0x4787c62au, 12);
    MD5_STEP(F, c, d, a, b, x[6] + 0xa8304613u, 17);
    MD5_STEP(F, b, c, d, a, x[7] + 0xfd469501u, 22);
    MD5_STEP(F, a, b, c, d, x[8] + 0x698098d8u, 7);
    MD5_STEP(F, d, a, b, c, x[9] + 0x8b44f7afu, 12);
    MD5_STEP(F, c, d, a, b, x[10] + 0xffff5bb1u, 17);
    MD5_STEP(F, b, c, d, a, x[11] + 0x895cd7beu, 22);
    MD5_STEP(F, a, b, c, d, x[12] + 0x6b901122u, 7);
    MD5_STEP(F, d, a, b, c, x[13] + 0xfd987193u, 12);
    MD5_STEP(F, c, d, a, b, x[14] + 0xa679438eu, 17);
    MD5_STEP(F, b, c, d, a, x[15] + 0x49b40821u, 22);
    MD5_STEP(G, a, b, c, d, x[1] + 0xf61e2562u, 5);
    MD5_STEP(G, d, a, b, c, x[6] + 0xc040b340u, 9);
    MD5_STEP(G, c, d, a, b, x[11] + 0x265e5a51u, 14);
    MD5_STEP(G, b, c, d, a, x[0] + 0xe9b6c7aau, 20);
    MD5_STEP(G, a, b, c, d, x[5] + 0xd62f105du, 5);
    MD5_STEP(G, d, a, b, c, x[10] + 0x02441453u, 9);
    MD5_STEP(G, c, d, a, b, x[15] + 0xd8a1e681u, 14);
    MD5_STEP(G, b, c, d, a, x[4] + 0xe7d3fbc8u, 20);
    MD5_STEP(G, a, b, c, d, x[9] + 0x21e1cde6u, 5);
    MD5_STEP(G, d, a, b, c, x[14] + 0xc33707d6u, 9);
    MD5_STEP(G, c, d, a, b, x[3] + 0xf4d50d87u, 14);
    MD5_STEP(G, b, c, d, a, x[8] + 0x455a14edu, 20);
    MD5_STEP(G, a, b, c, d, x[13] + 0xa9e3e905u, 5);
    MD5_STEP(G, d, a, b, c, x[2] + 0xfcefa3f8u, 9);
    MD5_STEP(G, c, d, a, b, x[7] + 0x676f02d9u, 14);
    MD5_STEP(G, b, c, d, a, x[12] + 0x8d2a4c8au, 20);
    MD5_STEP(H, a, b, c, d, x[5] + 0xfffa3942u, 4);
    MD5_STEP(H, d, a, b, c, x[8] + 0x8771f681u, 11);
    MD5_STEP(H, c, d, a, b, x[11] + 0x6d9d6122u, 16);
    MD5_STEP(H, b, c, d, a, x[14] + 0xfde5380cu, 23);
    MD5_STEP(H, a, b, c, d, x[1] + 0xa4beea44u, 4);
    MD5_STEP(H, d, a, b, c, x[4] + 0x4bdecfa9u, 11);
    MD5_STEP(H, c, d, a, b, x[7] + 0xf6bb4b60u, 16);
    MD5_STEP(H, b, c, d, a, x[10] + 0xbebfbc70u, 23);
    MD5_STEP(H, a, b, c, d, x[13] + 0x289b7ec6u, 4);
    MD5_STEP(H, d, a, b, c, x[0] + 0xeaa127fau, 11);
    MD5_STEP(H, c, d, a, b, x[3] + 0xd4ef3085u, 16);
    MD5_STEP(H, b, c, d, a, x[6] + 0x04881d05u, 23);
    MD5_STEP(H, a, b, c, d, x[9] + 0xd9d4d039u, 4);
    MD5_STEP(H, d, a, b, c, x[12] + 0xe6db99e5u, 11);
    MD5_STEP(H, c, d, a, b, x[15] + 0x1fa27cf8u, 16);
    MD5_STEP(H, b, c, d, a, x[2] + 0xc4ac5665u, 23);
    MD5_STEP(I, a, b, c, d, x[0] + 0xf4292244u, 6);
    MD5_STEP(I, d, a, b, c, x[7] + 0x432aff97u, 10);
    MD5_STEP(I, c, d, a, b, x[14] + 0xab9423a7u, 15);
    MD5_STEP(I, b, c, d, a, x[5] + 0xfc93a039u, 21);
    MD5_STEP(I, a, b, c, d, x[12] + 0x655b59c3u, 6);
    MD5_STEP(I, d, a, b, c, x[3] + 0x8f0ccc92u, 10);
    MD5_STEP(I, c, d, a, b, x[10] + 0xffeff47du, 15);
    MD5_STEP(I, b, c, d, a, x[1] + 0x85845dd1u, 21);
    MD5_STEP(I, a, b, c, d, x[8] + 0x6fa87e4fu, 6);
    MD5_STEP(I, d, a, b, c, x[15] + 0xfe2ce6e0u, 10);
    MD5_STEP(I, c, d, a, b, x[6] + 0xa3014314u, 15);
    MD5_STEP(I, b, c, d, a, x[13] + 0x4e0811a1u, 21);
    MD5_STEP(I, a, b, c, d, x[4] + 0xf7537e82u, 6);
    MD5_STEP(I, d, a, b, c, x[11] + 0xbd3af235u, 10);
    MD5_STEP(I, c, d, a, b, x[2] + 0x2ad7d2bbu, 15);
    MD5_STEP(I, b, c, d, a, x[9] + 0xeb86d391u, 21);
#undef MD5_STEP
#undef I
#undef H
#undef G
#undef F

    state->abcd[0] += a;
    state->abcd[1] += b;
    state->abcd[2] += c;
    state->abcd[3] += d;
}

void md5_append(md5_state_s* state, const std::uint8_t* data, std::uint32_t size) {
    if (size == 0) return;
    std::uint32_t offset = (state->count[0] >> 3) & 63;
    const std::uint32_t bits = size << 3;
    state->count[1] += size >> 29;
    state->count[0] += bits;
    if (state->count[0] < bits) ++state->count[1];

    if (offset != 0) {
        const std::uint32_t copy = offset + size > 64 ? 64 - offset : size;
        std::memcpy(state->buf + offset, data, copy);
        if (offset + copy < 64) return;
        data += copy;
        size -= copy;
        md5_process(state, state->buf);
    }
    for (; size >= 64; data += 64, size -= 64) md5_process(state, data);
    if (size > 0) std::memcpy(state->buf, data, size);
}

void md5_finish(md5_state_s* state, std::uint8_t digest[16]) {
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(state->count[i >> 2] >> ((i & 3) << 3));
    // Pad to 56 bytes modulo 64, then the bit count.
    md5_append(state, kPad, ((55 - (state->count[0] >> 3)) & 63) + 1);
    md5_append(state, length, 8);
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(state->abcd[i >> 2] >> ((i & 3) << 3));
}

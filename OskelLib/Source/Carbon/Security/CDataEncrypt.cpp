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
    static constexpr std::uint32_t kT[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = Load32(block + 4 * i);
    std::uint32_t a = state->abcd[0], b = state->abcd[1], c = state->abcd[2], d = state->abcd[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int k;
        switch (round) {
            case 0: f = (b & c) | (~b & d); k = i; break;
            case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) & 15; break;
            case 2: f = b ^ c ^ d; k = (3 * i + 5) & 15; break;
            default: f = c ^ (b | ~d); k = (7 * i) & 15; break;
        }
        const std::uint32_t next = b + Rotate(a + f + kT[i] + x[k], kShift[round][i & 3]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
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

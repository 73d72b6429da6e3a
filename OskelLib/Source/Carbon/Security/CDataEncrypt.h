#pragma once
// Stateless checksums over byte blocks. Shader cache file names and program
// identities are built from these values, so each must stay bit-exact.

#include <cstdint>

// The RFC 1321 digest: the chaining words A, B, C, D, each least significant
// byte first.
struct MD5Digest {
    std::uint8_t bytes[16];

    // The first eight bytes as a little-endian number (how callers key on it).
    std::uint64_t GetLow64() const;
};

// Running state of one MD5 computation; it lives on the caller's stack.
struct md5_state_s {
    std::uint32_t count[2];  // message length in bits, low word first
    std::uint32_t abcd[4];
    std::uint8_t buf[64];    // partial block
};

class CDataEncrypt {
public:
    // Adler-32 continued from `previous` (low half sum A, high half sum B).
    // Unlike RFC 1950 a previous value of 0 starts both sums at 0; pass 1 for
    // the standard checksum. An empty block returns `previous` untouched.
    static std::uint32_t ChecksumAdler32(const void* block, std::uint32_t size, std::uint32_t previous);
    // zlib's CRC-32, continuing a finished CRC; 0 starts a new one.
    static std::uint32_t ChecksumCrc32(const void* block, std::uint32_t size, std::uint32_t previous);
    // MD5 of the block; a size of 0 or less hashes nothing.
    static MD5Digest ChecksumMD5(const void* block, std::int32_t size);
    // RFC 1071 Internet checksum, 16-bit words read little-endian.
    static std::uint16_t ChecksumInternet(const void* block, std::uint32_t size);
};

// The MD5 reference routine's steps; only ChecksumMD5 needs them.
void md5_init(md5_state_s* state);
void md5_append(md5_state_s* state, const std::uint8_t* data, std::uint32_t size);
void md5_finish(md5_state_s* state, std::uint8_t digest[16]);
void md5_process(md5_state_s* state, const std::uint8_t* block);

#include "core/kernel/VoChecksum.h"

#include <array>
#include <bit>
#include <cstring>

namespace vorn {
namespace {

// Slice 0 is the table of the standard byte-wise algorithm; slices 1 to 7
// let the loop take eight bytes per step with the same result.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n)
        for (int s = 1; s < 8; ++s) tables[s][n] = (tables[s - 1][n] >> 8) ^ tables[0][tables[s - 1][n] & 0xFF];
    return tables;
}

constexpr Tables kTables = makeTables();

// The register as kept between bytes (already inverted).
std::uint32_t update(std::uint32_t c, const unsigned char* p, std::size_t size) {
    while (size && (reinterpret_cast<std::uintptr_t>(p) & 7)) {
        c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
        --size;
    }
    while (size >= 8) {
        std::uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        low ^= c;
        c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
            kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
            kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
        p += 8;
        size -= 8;
    }
    while (size--) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

static_assert(std::endian::native == std::endian::little, "the eight-byte step reads little-endian words");

}  // namespace

std::uint32_t voChecksumCRC32(const void* data, std::size_t size) {
    return voChecksumCRC32Continue(0, data, size);
}

std::uint32_t voChecksumCRC32Continue(std::uint32_t crc, const void* data, std::size_t size) {
    if (!data || !size) return crc;
    return ~update(~crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace vorn

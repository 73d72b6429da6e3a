#pragma once
// CRC-32 of ISO 3309 / IEEE 802.3 (reflected 0xEDB88320, preset and result
// inverted), plain and chained.

#include <cstddef>
#include <cstdint>

namespace vorn {

// An empty block gives 0.
std::uint32_t voChecksumCRC32(const void* data, std::size_t size);

// Chaining form: continuing from 0 equals voChecksumCRC32, and continuing
// over A then B equals continuing over A followed by B.
std::uint32_t voChecksumCRC32Continue(std::uint32_t crc, const void* data, std::size_t size);

// The start of every chained CRC the game stores or compares (save security
// files, ghost laps). Never change it: stored CRCs depend on it.
inline constexpr std::uint32_t kVoChecksumCRC32Begin = 0x5A17C3E9u;
inline std::uint32_t voChecksumCRC32Begin() { return kVoChecksumCRC32Begin; }

}  // namespace vorn

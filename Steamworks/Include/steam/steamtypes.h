#pragma once
// Integer types of the Steam-shaped interfaces.

#include <cstdint>

using uint8 = std::uint8_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using AppId_t = uint32;

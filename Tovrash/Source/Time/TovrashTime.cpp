#include <atomic>
#include <cstdint>

#include "Tovrash/WinTime.h"

namespace Tovrash {

namespace {

// Relaxed loads and stores keep the run-time library's unlocked behaviour
// (racing callers may repeat a value) without a data race in our own code.
std::atomic<std::uint32_t>& GetTovrashRandHolding() {
    static std::atomic<std::uint32_t> state{1};
    return state;
}

}  // namespace

void MacSecondsToFileTime(const long long& seconds, FILETIME& out) {
    // Unsigned arithmetic: dates outside FILETIME's range wrap as they would
    // in the 64-bit register the original used, instead of being undefined.
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * 10000000ULL + kFileTimeOf1904;
    out.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFULL);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

int rand() {
    auto& holding = GetTovrashRandHolding();
    const std::uint32_t next = holding.load(std::memory_order_relaxed) * 214013u + 2531011u;
    holding.store(next, std::memory_order_relaxed);
    return static_cast<int>((next >> 16) & 0x7FFF);
}

void srand(unsigned int seed) { GetTovrashRandHolding().store(seed, std::memory_order_relaxed); }

}  // namespace Tovrash

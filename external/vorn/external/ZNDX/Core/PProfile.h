#pragma once
// The per-frame profile table: each entry keeps its totals of the last ten
// frames in a ring. Nothing in the scene graph adds entries.

#include <cstdint>

namespace ZNDX {

struct PProfileEntry {
    std::uint64_t reserved0;
    std::uint64_t frameTotals[10];
    std::uint32_t ringIndex;
    std::uint32_t reserved1;
    std::uint64_t currentTotal;
    std::uint64_t reserved2;
};
static_assert(sizeof(PProfileEntry) == 112, "112-byte profile entries");

class PProfile {
public:
    enum : unsigned { MAX_ENTRIES = 100 };

    // Closes the frame: each entry in use files its current total in the
    // ring and starts the next frame at 0.
    static void startFrame();

    static PProfileEntry s_profileEntries[MAX_ENTRIES];
    static unsigned s_profileEntryCount;
};

}  // namespace ZNDX

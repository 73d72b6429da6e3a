#include "ZNDX/Core/PProfile.h"

namespace ZNDX {

PProfileEntry PProfile::s_profileEntries[MAX_ENTRIES] = {};
unsigned PProfile::s_profileEntryCount = 0;

void PProfile::startFrame() {
    const unsigned count = s_profileEntryCount < MAX_ENTRIES ? s_profileEntryCount : MAX_ENTRIES;
    for (unsigned i = 0; i < count; ++i) {
        PProfileEntry& entry = s_profileEntries[i];
        entry.frameTotals[entry.ringIndex % 10] = entry.currentTotal;
        entry.ringIndex = (entry.ringIndex + 1) % 10;
        entry.currentTotal = 0;
    }
}

}  // namespace ZNDX

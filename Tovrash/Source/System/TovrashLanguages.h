#pragma once
// The porting layer's language codes and the Windows language identifiers
// and country codes the emulation answers for them.

#include <cstdint>

#include "Tovrash/WinTypes.h"

namespace Tovrash {

struct MacToWinLanguage {
    BYTE primary;
    BYTE sublanguage;
    std::int32_t language;  // the porting layer's ISOLanguage
};

// Entry 0 is the fall-back ("no language").
inline constexpr int kMacToWinLanguageCount = 14;
extern const MacToWinLanguage gMacToWinLanguageMap[kMacToWinLanguageCount];

// Three-letter country codes indexed by language code; empty where the
// emulation has none.
inline constexpr int kWinCountry3CCCount = 128;
extern const char* const gWinCountry3CCs[kWinCountry3CCCount];

inline LANGID LanguageIdOf(const MacToWinLanguage& entry) {
    return static_cast<LANGID>(entry.primary | (entry.sublanguage << 10));
}

// The table entry of a language code; -1 when it has none (code 0 finds entry 0).
int FindWinLanguageEntry(std::int32_t language);

// The application's language: the entry of the user's first preferred
// language that has one other than entry 0; entry 0 when none has.
int GetApplicationLanguageEntry();

}  // namespace Tovrash

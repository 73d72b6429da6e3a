#include "System/TovrashLanguages.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "System/COskelLanguage.h"
#include "Text/COskelStrings.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinSysInfo.h"

namespace Tovrash {

const MacToWinLanguage gMacToWinLanguageMap[kMacToWinLanguageCount] = {
    {0, 0, 0},    // none
    {9, 1, 1},    // English (United States)
    {9, 2, 2},    // English (United Kingdom)
    {12, 0, 37},  // French
    {10, 0, 30},  // Spanish
    {7, 0, 26},   // German
    {16, 0, 55},  // Italian
    {19, 0, 85},  // Dutch
    {22, 0, 93},  // Portuguese
    {21, 0, 91},  // Polish
    {25, 0, 98},  // Russian
    {5, 0, 23},   // Czech
    {6, 0, 25},   // Danish
    {17, 0, 57},  // Japanese
};

namespace {

constexpr std::array<const char*, kWinCountry3CCCount> MakeCountries() {
    std::array<const char*, kWinCountry3CCCount> countries{};
    for (auto& c : countries) c = "";
    countries[1] = "USA";
    countries[2] = "GBR";
    countries[37] = "FRA";
    countries[30] = "ESP";
    countries[26] = "DEU";
    countries[55] = "ITA";
    countries[85] = "NLD";
    countries[93] = "PRT";
    countries[91] = "POL";
    countries[98] = "RUS";
    countries[23] = "CZE";
    countries[25] = "DNK";
    countries[57] = "JPN";
    return countries;
}
constexpr auto kCountries = MakeCountries();

const char* CountryOf(std::int32_t language) {
    return language >= 0 && language < kWinCountry3CCCount ? gWinCountry3CCs[language] : "";
}

}  // namespace

const char* const gWinCountry3CCs[kWinCountry3CCCount] = {
#define C(i) kCountries[i]
#define C8(i) C(i), C(i + 1), C(i + 2), C(i + 3), C(i + 4), C(i + 5), C(i + 6), C(i + 7)
    C8(0),  C8(8),  C8(16), C8(24), C8(32), C8(40), C8(48), C8(56),
    C8(64), C8(72), C8(80), C8(88), C8(96), C8(104), C8(112), C8(120),
#undef C8
#undef C
};

int FindWinLanguageEntry(std::int32_t language) {
    for (int i = 0; i < kMacToWinLanguageCount; ++i)
        if (gMacToWinLanguageMap[i].language == language) return i;
    return -1;
}

int GetApplicationLanguageEntry() {
    for (ISOLanguage language : COskelLanguage::GetUserLanguages()) {
        const int entry = FindWinLanguageEntry(language);
        if (entry > 0) return entry;
    }
    return 0;
}

LANGID WinLangIDFromISOLanguageCode(int code) {
    const int entry = FindWinLanguageEntry(code);
    return entry < 0 ? 0 : LanguageIdOf(gMacToWinLanguageMap[entry]);
}

int GetLocaleInfoA(LCID, LCTYPE type, LPSTR buffer, int length) {
    const LCTYPE flags = LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER;
    const LCTYPE what = type & ~flags;
    if (length < 0 || (length > 0 && !buffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const MacToWinLanguage& entry = gMacToWinLanguageMap[GetApplicationLanguageEntry()];

    switch (what) {
        case LOCALE_ILANGUAGE: {
            const DWORD id = LanguageIdOf(entry);
            if (type & LOCALE_RETURN_NUMBER) {
                if (length == 0) return 4;
                if (length < 4) {
                    SetLastError(ERROR_INSUFFICIENT_BUFFER);
                    return 0;
                }
                std::memcpy(buffer, &id, sizeof id);
                return 4;
            }
            if (length == 0) return 5;
            // Four digits and the terminating zero.
            if (length < 5) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            std::snprintf(buffer, 5, "%.4x", static_cast<unsigned>(id));
            return 5;
        }
        case LOCALE_SABBREVCTRYNAME: {
            const char* country = CountryOf(entry.language);
            const int count = static_cast<int>(std::strlen(country));
            if (length == 0) return count + 1;
            if (length < count + 1) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            std::memcpy(buffer, country, static_cast<std::size_t>(count) + 1);
            return count + 1;
        }
        case LOCALE_SENGLANGUAGE: {
            const CString code = COskelLanguage::GetISO639LanguageCodeFromISOCode(entry.language);
            const NString key(std::string("LanguageNames.") + code.GetUTF8());
            const NString name = COskelStrings::Get()->GetString(key);
            const int count = static_cast<int>(name.GetSize());
            if (length == 0) return count + 1;
            // The name and its terminator must fit: a cut, unterminated name
            // would read as a complete one.
            if (length < count + 1) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            std::memcpy(buffer, name.GetUTF8(), static_cast<std::size_t>(count) + 1);
            return count + 1;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

}  // namespace Tovrash

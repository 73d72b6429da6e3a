#include "core/locale/VoLocale.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "TovrashWindows.h"
#include "steam/steam_api.h"

namespace vorn {

namespace {

struct Country {
    char code[3];
    std::int8_t region;
};

// The 249 assigned ISO 3166-1 alpha-2 codes, sorted, with their regions.
constexpr Country kCountries[] = {
    {"AD", 1}, {"AE", 5}, {"AF", 5}, {"AG", 0}, {"AI", 0}, {"AL", 1}, {"AM", 1}, {"AO", 6}, {"AQ", 6},
    {"AR", 6}, {"AS", 6}, {"AT", 1}, {"AU", 3}, {"AW", 0}, {"AX", 1}, {"AZ", 1}, {"BA", 1}, {"BB", 0},
    {"BD", 5}, {"BE", 1}, {"BF", 6}, {"BG", 1}, {"BH", 5}, {"BI", 6}, {"BJ", 6}, {"BL", 0}, {"BM", 0},
    {"BN", 5}, {"BO", 6}, {"BQ", 0}, {"BR", 6}, {"BS", 0}, {"BT", 5}, {"BV", 6}, {"BW", 6}, {"BY", 1},
    {"BZ", 0}, {"CA", 0}, {"CC", 6}, {"CD", 6}, {"CF", 6}, {"CG", 6}, {"CH", 1}, {"CI", 6}, {"CK", 6},
    {"CL", 6}, {"CM", 6}, {"CN", 4}, {"CO", 6}, {"CR", 0}, {"CU", 0}, {"CV", 6}, {"CW", 0}, {"CX", 6},
    {"CY", 1}, {"CZ", 1}, {"DE", 1}, {"DJ", 6}, {"DK", 1}, {"DM", 0}, {"DO", 0}, {"DZ", 6}, {"EC", 6},
    {"EE", 1}, {"EG", 6}, {"EH", 6}, {"ER", 6}, {"ES", 1}, {"ET", 6}, {"FI", 1}, {"FJ", 6}, {"FK", 6},
    {"FM", 6}, {"FO", 1}, {"FR", 1}, {"GA", 6}, {"GB", 1}, {"GD", 0}, {"GE", 1}, {"GF", 6}, {"GG", 1},
    {"GH", 6}, {"GI", 1}, {"GL", 0}, {"GM", 6}, {"GN", 6}, {"GP", 0}, {"GQ", 6}, {"GR", 1}, {"GS", 6},
    {"GT", 0}, {"GU", 6}, {"GW", 6}, {"GY", 6}, {"HK", 5}, {"HM", 6}, {"HN", 0}, {"HR", 1}, {"HT", 0},
    {"HU", 1}, {"ID", 5}, {"IE", 1}, {"IL", 5}, {"IM", 1}, {"IN", 5}, {"IO", 5}, {"IQ", 5}, {"IR", 5},
    {"IS", 1}, {"IT", 1}, {"JE", 1}, {"JM", 0}, {"JO", 5}, {"JP", 2}, {"KE", 6}, {"KG", 5}, {"KH", 5},
    {"KI", 6}, {"KM", 6}, {"KN", 0}, {"KP", 5}, {"KR", 5}, {"KW", 5}, {"KY", 0}, {"KZ", 1}, {"LA", 5},
    {"LB", 5}, {"LC", 0}, {"LI", 1}, {"LK", 5}, {"LR", 6}, {"LS", 6}, {"LT", 1}, {"LU", 1}, {"LV", 1},
    {"LY", 6}, {"MA", 6}, {"MC", 1}, {"MD", 1}, {"ME", 1}, {"MF", 0}, {"MG", 6}, {"MH", 6}, {"MK", 1},
    {"ML", 6}, {"MM", 5}, {"MN", 5}, {"MO", 5}, {"MP", 6}, {"MQ", 0}, {"MR", 6}, {"MS", 0}, {"MT", 1},
    {"MU", 6}, {"MV", 5}, {"MW", 6}, {"MX", 0}, {"MY", 5}, {"MZ", 6}, {"NA", 6}, {"NC", 6}, {"NE", 6},
    {"NF", 6}, {"NG", 6}, {"NI", 0}, {"NL", 1}, {"NO", 1}, {"NP", 5}, {"NR", 6}, {"NU", 6}, {"NZ", 3},
    {"OM", 5}, {"PA", 0}, {"PE", 6}, {"PF", 6}, {"PG", 6}, {"PH", 5}, {"PK", 5}, {"PL", 1}, {"PM", 0},
    {"PN", 6}, {"PR", 0}, {"PS", 6}, {"PT", 1}, {"PW", 6}, {"PY", 6}, {"QA", 5}, {"RE", 6}, {"RO", 1},
    {"RS", 1}, {"RU", 1}, {"RW", 6}, {"SA", 5}, {"SB", 6}, {"SC", 6}, {"SD", 6}, {"SE", 1}, {"SG", 5},
    {"SH", 6}, {"SI", 1}, {"SJ", 1}, {"SK", 1}, {"SL", 6}, {"SM", 1}, {"SN", 6}, {"SO", 6}, {"SR", 6},
    {"SS", 6}, {"ST", 6}, {"SV", 0}, {"SX", 0}, {"SY", 5}, {"SZ", 6}, {"TC", 0}, {"TD", 6}, {"TF", 6},
    {"TG", 6}, {"TH", 5}, {"TJ", 5}, {"TK", 6}, {"TL", 5}, {"TM", 5}, {"TN", 6}, {"TO", 6}, {"TR", 1},
    {"TT", 0}, {"TV", 6}, {"TW", 5}, {"TZ", 6}, {"UA", 1}, {"UG", 6}, {"UM", 0}, {"US", 0}, {"UY", 6},
    {"UZ", 5}, {"VA", 1}, {"VC", 0}, {"VE", 6}, {"VG", 0}, {"VI", 0}, {"VN", 5}, {"VU", 6}, {"WF", 6},
    {"WS", 6}, {"YE", 5}, {"YT", 6}, {"ZA", 6}, {"ZM", 6}, {"ZW", 6},
};

const Country* FindCountry(Locale::Type locale) {
    const char code[3] = {static_cast<char>(locale & 0xFF), static_cast<char>((locale >> 8) & 0xFF), 0};
    const Country* found = std::lower_bound(std::begin(kCountries), std::end(kCountries), code,
                                            [](const Country& c, const char* key) { return std::strcmp(c.code, key) < 0; });
    if (found == std::end(kCountries) || std::strcmp(found->code, code) != 0) return nullptr;
    return found;
}

VoLocaleConfig DefaultConfig() {
    VoLocaleConfig config;
    config.regionFilter = &voLocaleFilterRegion;
    config.localeFilter = &voLocaleFilterLocale;
    config.languageFilter = &voLocaleFilterLanguage;
    config.regionSource = &voLocaleGetDefaultRegion;
    config.localeSource = &voLocaleGetDefaultLocale;
    config.languageSource = &voLocaleGetDefaultLanguage;
    return config;
}

VoLocaleConfig& Config() {
    static VoLocaleConfig config = DefaultConfig();
    return config;
}

char UpperASCII(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerASCII(*a) != LowerASCII(*b)) return false;
    return *a == *b;
}

constexpr Tovrash::LCID kUserDefaultLocale = 0x400;
constexpr Tovrash::LCTYPE kIso639LanguageName = 0x59;
constexpr Tovrash::LCTYPE kIso3166CountryName = 0x5A;

}  // namespace

void voLocaleSetConfig(const VoLocaleConfig& config) {
    const VoLocaleConfig defaults = DefaultConfig();
    VoLocaleConfig& current = Config();
    current.regionFilter = config.regionFilter ? config.regionFilter : defaults.regionFilter;
    current.localeFilter = config.localeFilter ? config.localeFilter : defaults.localeFilter;
    current.languageFilter = config.languageFilter ? config.languageFilter : defaults.languageFilter;
    current.regionSource = config.regionSource ? config.regionSource : defaults.regionSource;
    current.localeSource = config.localeSource ? config.localeSource : defaults.localeSource;
    current.languageSource = config.languageSource ? config.languageSource : defaults.languageSource;
}

void voLocaleResetConfig() { Config() = DefaultConfig(); }

Region::Type voLocaleGetDefaultRegion() { return static_cast<Region::Type>(0); }
Locale::Type voLocaleGetDefaultLocale() { return Locale::US; }
Language::Type voLocaleGetDefaultLanguage() { return Language::EnglishDefault; }

Region::Type voLocaleFilterRegion(Region::Type region) {
    return region != Region::Unknown ? region : Config().regionSource();
}

Locale::Type voLocaleFilterLocale(Locale::Type locale) {
    return locale != Locale::Unknown ? locale : Config().localeSource();
}

Language::Type voLocaleFilterLanguage(Language::Type language) {
    return language != Language::Unknown ? language : Config().languageSource();
}

Region::Type voLocaleGetRegion() { return Config().regionFilter(Config().regionSource()); }

bool voLocaleIsAssignedCountry(Locale::Type locale) { return FindCountry(locale) != nullptr; }

Locale::Type voLocaleGetLocale() {
    char country[9] = {};
    Locale::Type answer;
    if (ISteamUtils* utils = SteamUtils()) {
        const char* text = utils->GetIPCountry();
        if (text) std::strncpy(country, text, 8);
    } else if (Tovrash::GetLocaleInfoA(kUserDefaultLocale, kIso3166CountryName, country, 9) < 1) {
        return Config().localeFilter(Config().localeSource());
    }
    answer = static_cast<Locale::Type>(static_cast<unsigned char>(UpperASCII(country[0])) +
                                       256 * static_cast<unsigned char>(UpperASCII(country[1])));
    if (!voLocaleIsAssignedCountry(answer)) answer = Locale::Unknown;
    return Config().localeFilter(answer);
}

Language::Type voLocaleGetLanguage() {
    if (ISteamApps* apps = SteamApps()) {
        static const char* const kNames[] = {"english", "english", "french",   "italian", "german",   "spanish",
                                             "japanese", "russian", "polish", "portuguese", "brazilian"};
        if (const char* name = apps->GetCurrentGameLanguage())
            for (std::size_t i = 0; i < std::size(kNames); ++i)
                if (EqualNoCase(name, kNames[i])) return static_cast<Language::Type>(i);
    }
    char code[9] = {};
    if (Tovrash::GetLocaleInfoA(kUserDefaultLocale, kIso639LanguageName, code, 9) >= 1) {
        const char pair[3] = {LowerASCII(code[0]), LowerASCII(code[1]), 0};
        static const struct {
            const char* code;
            Language::Type language;
        } kCodes[] = {{"en", Language::English}, {"fr", Language::French},   {"it", Language::Italian},
                      {"de", Language::German},  {"es", Language::Spanish},  {"ja", Language::Japanese},
                      {"ru", Language::Russian}, {"pl", Language::Polish},   {"pt", Language::Portuguese}};
        for (const auto& entry : kCodes)
            if (std::strcmp(pair, entry.code) == 0) return entry.language;
    }
    return Config().languageSource();
}

Region::Type voLocaleGetRegionFromLocale(Locale::Type locale) {
    const Country* country = FindCountry(locale);
    return country ? static_cast<Region::Type>(country->region) : Region::Unknown;
}

std::int64_t voGetCurrentTimeStamp() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool voMakeTimeStamp(std::tm dateTime, std::int64_t& out) {
    const std::time_t stamp = std::mktime(&dateTime);
    if (stamp == static_cast<std::time_t>(-1)) return false;
    out = static_cast<std::int64_t>(stamp);
    return true;
}

bool voMakeDateTime(std::int64_t timeStamp, std::tm& out) {
    // The reentrant form: several threads may convert at once.
    std::tm result{};
    if (Tovrash::_localtime64_s(&result, &timeStamp) != 0) return false;
    out = result;
    return true;
}

float voMilesToKilometres(float value) { return value * 1.609344f; }
float voKilometresToMiles(float value) { return value * 0.6213712f; }
float voMetresToFeet(float value) { return value * 3.28084f; }
float voMPHToMPS(float value) { return value * 0.44703996f; }
float voKPHToMPH(float value) { return value * 0.6213712f; }
float voKPHToMPS(float value) { return value * 0.27777776f; }
float voMPSToMPH(float value) { return value * 2.2369363f; }
float voMPSToKPH(float value) { return value * 3.6000001f; }

}  // namespace vorn

#pragma once
// The player's region, locale (country) and language, each from a
// configurable source through a configurable filter; calendar-time helpers
// and unit conversions.

#include <cstdint>
#include <ctime>

#include "core/parallel/VoDelegate.h"

namespace vorn {

namespace Region {
// Market groupings of countries; -1 unknown.
enum Type : std::int32_t { Unknown = -1 };
}  // namespace Region

namespace Locale {
// Two capital letters packed as first + 256 * second ('US' = 0x5355).
enum Type : std::int32_t { Unknown = 0x3F3F, US = 0x5355 };
}  // namespace Locale

namespace Language {
enum Type : std::int32_t {
    Unknown = -1,
    English = 0,
    EnglishDefault = 1,
    French = 2,
    Italian = 3,
    German = 4,
    Spanish = 5,
    Japanese = 6,
    Russian = 7,
    Polish = 8,
    Portuguese = 9,
    BrazilianPortuguese = 10,
};
}  // namespace Language

struct VoLocaleConfig {
    VoDelegate1<Region::Type, Region::Type> regionFilter;
    VoDelegate1<Locale::Type, Locale::Type> localeFilter;
    VoDelegate1<Language::Type, Language::Type> languageFilter;
    VoDelegate0<Region::Type> regionSource;
    VoDelegate0<Locale::Type> localeSource;
    VoDelegate0<Language::Type> languageSource;
};

// Empty delegates take the defaults.
void voLocaleSetConfig(const VoLocaleConfig& config);
void voLocaleResetConfig();

Region::Type voLocaleGetDefaultRegion();
Locale::Type voLocaleGetDefaultLocale();
Language::Type voLocaleGetDefaultLanguage();
Region::Type voLocaleFilterRegion(Region::Type region);
Locale::Type voLocaleFilterLocale(Locale::Type locale);
Language::Type voLocaleFilterLanguage(Language::Type language);

Region::Type voLocaleGetRegion();
Locale::Type voLocaleGetLocale();
Language::Type voLocaleGetLanguage();
Region::Type voLocaleGetRegionFromLocale(Locale::Type locale);

// Whether the packed pair is an assigned ISO 3166-1 alpha-2 code.
bool voLocaleIsAssignedCountry(Locale::Type locale);

// Seconds since 1970-01-01 UTC.
std::int64_t voGetCurrentTimeStamp();
// Local broken-down time to a time stamp (mktime); false and `out` untouched on failure.
bool voMakeTimeStamp(std::tm dateTime, std::int64_t& out);
// A time stamp to local broken-down time; false on failure.
bool voMakeDateTime(std::int64_t timeStamp, std::tm& out);

float voMilesToKilometres(float value);
float voKilometresToMiles(float value);
float voMetresToFeet(float value);
float voMPHToMPS(float value);
float voKPHToMPH(float value);
float voKPHToMPS(float value);
float voMPSToMPH(float value);
float voMPSToKPH(float value);

}  // namespace vorn

#include "locale/GameLocaleSystem.h"

#include "core/kernel/VoString.h"
#include "core/kernel/VoUnicode.h"

namespace game {

using vorn::Language::Type;

const LanguageInfo GameLocaleSystem::s_english = {
    vorn::Language::English, "eng", "enUS", "speech_enUS", "def", "def", "eng", 0, "%S is already running!", 0};
const LanguageInfo GameLocaleSystem::s_french = {vorn::Language::French, "fre", "frFR", "speech_frFR", "def", "def",
                                                 "fre", 1, "%S est d\xC3\xA9j\xC3\xA0 lanc\xC3\xA9 !", 1};
const LanguageInfo GameLocaleSystem::s_german = {vorn::Language::German, "ger", "de", "speech_de", "def", "def",
                                                 "ger", 2, "%S wird bereits ausgef\xC3\xBChrt!", 2};
const LanguageInfo GameLocaleSystem::s_italian = {vorn::Language::Italian, "ita", "it", "speech_it", "def", "def",
                                                  "ita", 3, "%S \xC3\xA8 gi\xC3\xA0 in uso!", 3};
const LanguageInfo GameLocaleSystem::s_japanese = {
    vorn::Language::Japanese, "jpn", "ja", "speech_ja", "jpn", "jpn", "jpn", 4,
    "%S\xE3\x81\xAF\xE8\xB5\xB7\xE5\x8B\x95\xE4\xB8\xAD\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\r\n", 0};
const LanguageInfo GameLocaleSystem::s_polish = {vorn::Language::Polish, "pol", "pl", "speech_pl", "def", "def",
                                                 "pol", 5, "Gra %S zosta\xC5\x82" "a ju\xC5\xBC uruchomiona!", 0};
const LanguageInfo GameLocaleSystem::s_russian = {
    vorn::Language::Russian, "rus", "ru", "speech_ru", "def", "def", "rus", 6,
    "\xD0\x92\xD0\xBE\xD0\xB7\xD0\xBC\xD0\xBE\xD0\xB6\xD0\xBD\xD0\xBE, %S \xD1\x83\xD0\xB6\xD0\xB5 "
    "\xD0\xB7\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB6\xD0\xB5\xD0\xBD.",
    0};
const LanguageInfo GameLocaleSystem::s_spanish = {vorn::Language::Spanish, "spa", "esES", "speech_esES", "def", "def",
                                                  "spa", 7, "%S ya est\xC3\xA1 en ejecuci\xC3\xB3n", 4};
const LanguageInfo GameLocaleSystem::s_usenglish = {vorn::Language::EnglishDefault, "use", "enUS", "speech_enUS", "def",
                                                    "def", "eng", 8, "%S is already running!", 0};
const LanguageInfo GameLocaleSystem::s_brazilPortuguese = {
    vorn::Language::BrazilianPortuguese, "bra", "ptBR", "speech_ptBR", "def", "def", "bra", 9,
    "%S j\xC3\xA1 est\xC3\xA1 em execu\xC3\xA7\xC3\xA3o!", 0};

const LanguageInfo* const GameLocaleSystem::s_allLanguageInfo[c_languageCount] = {
    &s_english, &s_french,  &s_german,  &s_italian,   &s_japanese,
    &s_polish,  &s_russian, &s_spanish, &s_usenglish, &s_brazilPortuguese};

GameLocaleSystem::GameLocaleSystem() : m_info(&s_usenglish) { installConfig(); }

GameLocaleSystem::~GameLocaleSystem() { vorn::voLocaleResetConfig(); }

void GameLocaleSystem::installConfig() const {
    vorn::VoLocaleConfig config;
    config.regionFilter = {this, &GameLocaleSystem::filterRegion};
    config.localeFilter = {this, &GameLocaleSystem::filterLocale};
    config.languageFilter = {this, &GameLocaleSystem::filterLanguage};
    config.regionSource = {this, &GameLocaleSystem::getDefaultRegion};
    config.localeSource = {this, &GameLocaleSystem::getDefaultLocale};
    config.languageSource = {this, &GameLocaleSystem::getDefaultLanguage};
    vorn::voLocaleSetConfig(config);
}

vorn::Region::Type GameLocaleSystem::filterRegion(vorn::Region::Type region) const {
    return region == vorn::Region::Unknown ? vorn::voLocaleGetRegionFromLocale(vorn::voLocaleGetLocale()) : region;
}

vorn::Locale::Type GameLocaleSystem::filterLocale(vorn::Locale::Type locale) const {
    return locale == vorn::Locale::Unknown ? vorn::Locale::US : locale;
}

// The game ships text for these languages only; English speakers get the
// US text.
Type GameLocaleSystem::filterLanguage(Type language) const {
    switch (language) {
        case vorn::Language::EnglishDefault:
        case vorn::Language::French:
        case vorn::Language::Spanish:
        case vorn::Language::BrazilianPortuguese:
            return language;
        default:
            return vorn::Language::EnglishDefault;
    }
}

vorn::Region::Type GameLocaleSystem::getDefaultRegion() const {
    return vorn::voLocaleGetRegionFromLocale(vorn::voLocaleGetLocale());
}

vorn::Locale::Type GameLocaleSystem::getDefaultLocale() const { return vorn::Locale::US; }

Type GameLocaleSystem::getDefaultLanguage() const { return vorn::Language::EnglishDefault; }

const LanguageInfo* GameLocaleSystem::findInfo(Type language) {
    for (const LanguageInfo* info : s_allLanguageInfo)
        if (info->language == language) return info;
    return nullptr;
}

void GameLocaleSystem::selectCurrentLanguage() {
    m_info = findInfo(vorn::voLocaleGetLanguage());
    m_valid = true;
}

vorn::Locale::Type GameLocaleSystem::getUserLocale() const { return vorn::voLocaleGetLocale(); }

vorn::Region::Type GameLocaleSystem::getRegion() const { return vorn::voLocaleGetRegion(); }

bool GameLocaleSystem::getErrorMsgGameAlreadyRunning(char16_t* buffer, int capacity) const {
    if (!buffer || capacity <= 0) return false;
    const LanguageInfo* info = findInfo(vorn::voLocaleGetLanguage());
    if (!info) return false;
    // Capacities are small (a message box); the format is cut like the text.
    constexpr int c_formatCapacity = 1024;
    char16_t format[c_formatCapacity];
    const auto units = static_cast<std::uint32_t>(capacity < c_formatCapacity ? capacity : c_formatCapacity);
    vorn::voUTF16FromUTF8(format, units, info->alreadyRunningMessage);
    vorn::voStrSprintf(buffer, static_cast<std::size_t>(capacity), format, "Strevanta");
    return true;
}

}  // namespace game

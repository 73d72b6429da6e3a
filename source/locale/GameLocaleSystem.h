#pragma once
// The game's locale policy and the record of the language it runs in: which
// files to load for that language and the text of the "already running" box.

#include <cstdint>

#include "core/locale/VoLocale.h"

namespace game {

// One constant record per supported language.
struct LanguageInfo {
    vorn::Language::Type language;
    const char* code;           // three letters: language data, subtitles, downloaded content
    const char* localeFolder;   // the audio engine's language setting
    const char* speechFolder;   // speech sound-bank folder
    const char* languageToken;  // data-set token "language" of the render task's data
    const char* skuToken;       // data-set token "sku"
    const char* videoPattern;   // marks a video as this language's
    std::int32_t onlineLanguageIndex;
    const char* alreadyRunningMessage;  // UTF-8 with one "%S" for the product name
    std::int32_t videoAudioTrack;
};

class GameLocaleSystem {
public:
    static constexpr int c_languageCount = 10;
    static const LanguageInfo s_english;
    static const LanguageInfo s_french;
    static const LanguageInfo s_german;
    static const LanguageInfo s_italian;
    static const LanguageInfo s_japanese;
    static const LanguageInfo s_polish;
    static const LanguageInfo s_russian;
    static const LanguageInfo s_spanish;
    static const LanguageInfo s_usenglish;
    static const LanguageInfo s_brazilPortuguese;
    static const LanguageInfo* const s_allLanguageInfo[c_languageCount];

    // Installs the locale configuration; info is US English, not yet valid.
    GameLocaleSystem();
    // Puts the engine's default configuration back.
    ~GameLocaleSystem();
    GameLocaleSystem(const GameLocaleSystem&) = delete;
    GameLocaleSystem& operator=(const GameLocaleSystem&) = delete;

    // The six delegates bound to this object, installed into the engine.
    void installConfig() const;

    vorn::Region::Type filterRegion(vorn::Region::Type region) const;
    vorn::Locale::Type filterLocale(vorn::Locale::Type locale) const;
    vorn::Language::Type filterLanguage(vorn::Language::Type language) const;
    vorn::Region::Type getDefaultRegion() const;
    vorn::Locale::Type getDefaultLocale() const;
    vorn::Language::Type getDefaultLanguage() const;

    // The first record of the table for the language, or null (Portuguese).
    static const LanguageInfo* findInfo(vorn::Language::Type language);

    // The application chooses the record; a null record leaves it valid
    // without language information.
    void setInfo(const LanguageInfo* info) { m_info = info; }
    void setValid(bool valid) { m_valid = valid; }
    // Stores the record of the engine's current language and sets valid.
    void selectCurrentLanguage();

    bool isValid() const { return m_valid; }
    // The record when valid, else null.
    const LanguageInfo* getInfo() const { return m_valid ? m_info : nullptr; }

    vorn::Locale::Type getUserLocale() const;
    vorn::Region::Type getRegion() const;

    // The localised "already running" text for the current language, cut at
    // the capacity; false for no buffer, no room or a language without record.
    bool getErrorMsgGameAlreadyRunning(char16_t* buffer, int capacity) const;

private:
    bool m_valid = false;
    const LanguageInfo* m_info = nullptr;
};

// A handle front-end code builds to reach the locale system.
class GameLocaleHelper {
public:
    explicit GameLocaleHelper(const GameLocaleSystem& system) : m_system(&system) {}
    const GameLocaleSystem* getLocaleSystem() const { return m_system; }

private:
    const GameLocaleSystem* m_system;
};

}  // namespace game

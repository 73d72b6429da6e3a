// The game's locale policy, its language records and the "already running" text.

#include "locale/GameLocaleSystem.h"

#include <gtest/gtest.h>

#include <string>

#include "Fake/Stubs/IStubUtils.h"
#include "Linker/GlimLinker.h"

using game::GameLocaleSystem;
using game::LanguageInfo;
namespace Language = vorn::Language;

namespace {

struct FakeUtils : IStubUtils {
    const char* GetIPCountry() override { return country; }
    AppId_t GetAppID() override { return 0; }
    const char* country = "US";
};

struct FakeApps : ISteamApps {
    const char* GetCurrentGameLanguage() override { return language; }
    const char* language = "english";
};

// The online service tells the language and the country, so the host's own
// settings do not matter.
struct FakeLinker : GlimLinkerStubs {
    GlimLinkage_t GetLinkageType() override { return 1; }
    ISteamUtils* SteamUtils() override { return &utils; }
    ISteamApps* SteamApps() override { return &apps; }
    FakeUtils utils;
    FakeApps apps;
};

class GameLocale : public testing::Test {
protected:
    void SetUp() override { GlimLinker::sCurrent = &linker; }
    void TearDown() override {
        GlimLinker::sCurrent = nullptr;
        vorn::voLocaleResetConfig();
    }
    FakeLinker linker;
};

constexpr vorn::Locale::Type Pack(const char* code) {
    return static_cast<vorn::Locale::Type>(static_cast<unsigned char>(code[0]) +
                                           256 * static_cast<unsigned char>(code[1]));
}

TEST_F(GameLocale, FiltersAndDefaults) {
    GameLocaleSystem locale;
    const struct {
        int in, out;
    } languages[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {4, 1}, {5, 5}, {6, 1},
                     {7, 1}, {8, 1}, {9, 1}, {10, 10}, {11, 1}, {-1, 1}};
    for (const auto& c : languages)
        EXPECT_EQ(locale.filterLanguage(static_cast<Language::Type>(c.in)), c.out) << c.in;
    EXPECT_EQ(locale.filterLocale(vorn::Locale::Unknown), 21333);
    EXPECT_EQ(locale.filterLocale(Pack("FR")), Pack("FR"));
    EXPECT_EQ(locale.getDefaultLocale(), vorn::Locale::US);
    EXPECT_EQ(locale.getDefaultLanguage(), Language::EnglishDefault);

    linker.utils.country = "jp";
    const vorn::Region::Type japan = vorn::voLocaleGetRegionFromLocale(Pack("JP"));
    ASSERT_NE(japan, vorn::Region::Unknown);
    EXPECT_EQ(locale.filterRegion(vorn::Region::Unknown), japan);
    EXPECT_EQ(locale.filterRegion(static_cast<vorn::Region::Type>(3)), 3);
    EXPECT_EQ(locale.getDefaultRegion(), japan);
    EXPECT_EQ(locale.getRegion(), japan);
    EXPECT_EQ(vorn::voLocaleGetRegion(), japan);  // installed: the engine asks the policy
    EXPECT_EQ(locale.getUserLocale(), Pack("JP"));
    // A country that is not assigned is unknown, which the policy makes "US".
    linker.utils.country = "xk";
    EXPECT_EQ(locale.getUserLocale(), vorn::Locale::US);
}

TEST_F(GameLocale, DestructionPutsTheEngineDefaultsBack) {
    linker.utils.country = "jp";
    const vorn::Region::Type japan = vorn::voLocaleGetRegionFromLocale(Pack("JP"));
    {
        GameLocaleSystem locale;
        EXPECT_EQ(vorn::voLocaleGetRegion(), japan);
    }
    EXPECT_EQ(vorn::voLocaleGetRegion(), vorn::voLocaleGetDefaultRegion());
    EXPECT_NE(vorn::voLocaleGetDefaultRegion(), japan);
}

TEST(GameLocaleRecords, TableOrderAndContents) {
    const struct {
        int language;
        const char *code, *localeFolder, *speech, *token, *video;
        int online, track;
        const char* message;
    } expected[] = {
        {0, "eng", "enUS", "speech_enUS", "def", "eng", 0, 0, "%S is already running!"},
        {2, "fre", "frFR", "speech_frFR", "def", "fre", 1, 1, "%S est déjà lancé !"},
        {4, "ger", "de", "speech_de", "def", "ger", 2, 2, "%S wird bereits ausgeführt!"},
        {3, "ita", "it", "speech_it", "def", "ita", 3, 3, "%S è già in uso!"},
        {6, "jpn", "ja", "speech_ja", "jpn", "jpn", 4, 0, "%Sは起動中です。\r\n"},
        {8, "pol", "pl", "speech_pl", "def", "pol", 5, 0, "Gra %S została już uruchomiona!"},
        {7, "rus", "ru", "speech_ru", "def", "rus", 6, 0, "Возможно, %S уже загружен."},
        {5, "spa", "esES", "speech_esES", "def", "spa", 7, 4, "%S ya está en ejecución"},
        {1, "use", "enUS", "speech_enUS", "def", "eng", 8, 0, "%S is already running!"},
        {10, "bra", "ptBR", "speech_ptBR", "def", "bra", 9, 0, "%S já está em execução!"},
    };
    ASSERT_EQ(GameLocaleSystem::c_languageCount, 10);
    for (int i = 0; i < 10; ++i) {
        const LanguageInfo& info = *GameLocaleSystem::s_allLanguageInfo[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.code);
        EXPECT_EQ(info.language, e.language);
        EXPECT_STREQ(info.code, e.code);
        EXPECT_STREQ(info.localeFolder, e.localeFolder);
        EXPECT_STREQ(info.speechFolder, e.speech);
        EXPECT_STREQ(info.languageToken, e.token);
        EXPECT_STREQ(info.skuToken, e.token);
        EXPECT_STREQ(info.videoPattern, e.video);
        EXPECT_EQ(info.onlineLanguageIndex, e.online);
        EXPECT_EQ(info.videoAudioTrack, e.track);
        EXPECT_STREQ(info.alreadyRunningMessage, e.message);
    }
    EXPECT_EQ(GameLocaleSystem::findInfo(Language::Portuguese), nullptr);
    EXPECT_EQ(GameLocaleSystem::findInfo(Language::EnglishDefault), &GameLocaleSystem::s_usenglish);
}

TEST_F(GameLocale, RecordOfTheCurrentLanguage) {
    GameLocaleSystem locale;
    EXPECT_FALSE(locale.isValid());
    EXPECT_EQ(locale.getInfo(), nullptr);  // US English is held but not valid yet
    const struct {
        const char* service;
        const char* code;  // null: valid without a record
    } cases[] = {{"english", "eng"},   {"french", "fre"},  {"German", "ger"},    {"italian", "ita"},
                 {"japanese", "jpn"},  {"polish", "pol"},  {"russian", "rus"},   {"spanish", "spa"},
                 {"brazilian", "bra"}, {"portuguese", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        linker.apps.language = c.service;
        locale.selectCurrentLanguage();
        EXPECT_TRUE(locale.isValid());
        if (c.code) {
            ASSERT_NE(locale.getInfo(), nullptr);
            EXPECT_STREQ(locale.getInfo()->code, c.code);
        } else {
            EXPECT_EQ(locale.getInfo(), nullptr);
        }
    }
}

std::u16string Message(const GameLocaleSystem& locale, int capacity, bool* answered) {
    char16_t buffer[256];
    for (char16_t& unit : buffer) unit = u'#';
    *answered = locale.getErrorMsgGameAlreadyRunning(buffer, capacity);
    return *answered ? std::u16string(buffer) : std::u16string();
}

TEST_F(GameLocale, AlreadyRunningText) {
    GameLocaleSystem locale;
    const struct {
        const char* service;
        int capacity;
        bool answered;
        std::u16string text;
    } cases[] = {
        // "english" names English (0); both English records say the same.
        {"english", 256, true, u"Strevanta is already running!"},
        {"japanese", 256, true, u"Strevantaは起動中です。\r\n"},
        {"french", 256, true, u"Strevanta est déjà lancé !"},
        {"russian", 256, true, u"Возможно, Strevanta уже загружен."},
        {"english", 10, true, u"Strevanta"},  // cut at the capacity, still answered
        {"english", 1, true, u""},
        {"english", 0, false, u""},
        {"english", -4, false, u""},
        {"portuguese", 256, false, u""},  // no record
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.capacity));
        linker.apps.language = c.service;
        bool answered = false;
        EXPECT_EQ(Message(locale, c.capacity, &answered), c.text);
        EXPECT_EQ(answered, c.answered);
    }
    EXPECT_FALSE(locale.getErrorMsgGameAlreadyRunning(nullptr, 64));
}

TEST(GameLocaleHelper, PointsAtTheSystem) {
    GameLocaleSystem locale;
    game::GameLocaleHelper helper(locale);
    EXPECT_EQ(helper.getLocaleSystem(), &locale);
    vorn::voLocaleResetConfig();
}

}  // namespace

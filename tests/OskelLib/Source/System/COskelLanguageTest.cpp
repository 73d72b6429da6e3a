#include <gtest/gtest.h>

#include <cstdlib>
#include <stdlib.h>
#include <list>
#include <map>
#include <optional>
#include <string>

#include "CoreFoundation/CFBundle.h"
#include "CoreFoundation/CFURL.h"
#include "System/COskelLanguage.h"
#include "System/COskelLocation.h"

namespace {

std::string Text(const CString& text) { return text.GetUTF8(); }
CString Code(const char* text) { return CString::CreateFromStringLiteral(text); }

// Sets the locale variables for one test and puts the old values back.
class COskelLanguageEnvironment : public ::testing::Test {
protected:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            mSaved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : mSaved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    // Null leaves the variable unset.
    void Set(const char* language, const char* all, const char* messages, const char* lang) {
        const char* values[] = {language, all, messages, lang};
        for (int i = 0; i < 4; ++i) {
            if (values[i]) setenv(kNames[i], values[i], 1);
            else unsetenv(kNames[i]);
        }
    }

private:
    std::map<std::string, std::optional<std::string>> mSaved;
};

}  // namespace

TEST(COskelLanguage, CodesToIdentifiers) {
    struct Case { const char* code; ISOLanguage id; };
    const Case cases[] = {
        {"cs", 23}, {"cz", 23}, {"CZ", 23}, {"en", 1}, {"en_US", 1}, {"EN-gb", 2}, {"en-AU", 2},
        {"en_NZ", 1},  // unknown region: the base language
        {"es_MX", 145}, {"es-MX", 145}, {"es_419", 145}, {"es", 30}, {"pt-BR", 144}, {"pt_PT", 93},
        {"zh-Hans", 141}, {"zh_CN", 3}, {"zh-TW", 4}, {"zh", 141}, {"zu", 142}, {"nl_BE", 146},
        {"fr_CA", 147}, {"fr-FR", 37}, {"aa", 5}, {"za", 140}, {"cy", 24}, {"it", 55}, {"ja", 57},
        {"ko", 64}, {"nl", 85}, {"ru", 98}, {"sv", 115},
        {"xx-YY", 0}, {"", 0}, {"e", 0}, {"-en", 0},
        {"english", 1},  // past the whole code only the first two letters count
    };
    for (const Case& c : cases)
        EXPECT_EQ(COskelLanguage::GetISOCodeFromISOCharacterCode(Code(c.code)), c.id) << c.code;
}

TEST(COskelLanguage, IdentifiersToCodes) {
    struct Case { ISOLanguage id; const char* code; };
    const Case cases[] = {
        {1, "en"}, {2, "en_GB"}, {3, "zh_CN"}, {4, "zh_TW"}, {23, "cs"}, {30, "es"}, {141, "zh"},
        {142, "zu"}, {143, "es_MX"}, {144, "pt_BR"}, {145, "es_419"}, {146, "nl_BE"}, {147, "fr_CA"},
        {0, "Unknown"}, {148, "Unknown"}, {-1, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(COskelLanguage::GetISO639LanguageCodeFromISOCode(c.id)), c.code) << c.id;

    // Every plain two-letter language goes there and back.
    for (ISOLanguage id = 5; id <= 140; ++id) {
        CString code = COskelLanguage::GetISO639LanguageCodeFromISOCode(id);
        EXPECT_EQ(code.GetUTF16CodeUnitCount(), 2) << id;
        EXPECT_EQ(COskelLanguage::GetISOCodeFromISOCharacterCode(code), id) << Text(code);
    }
}

TEST(COskelLanguage, SplitsIntoLanguageAndRegion) {
    struct Case { ISOLanguage id; const char* language; const char* region; };
    const Case cases[] = {
        {144, "pt", "BR"}, {37, "fr", ""}, {2, "en", "GB"}, {145, "es", "419"}, {1, "en", ""},
    };
    for (const Case& c : cases) {
        CString language = Code("stale"), region = Code("stale");
        COskelLanguage::SplitISOLanguage(c.id, language, region);
        EXPECT_EQ(Text(language), c.language) << c.id;
        EXPECT_EQ(Text(region), c.region) << c.id;
    }
}

TEST_F(COskelLanguageEnvironment, UserLanguagesFollowPosixPrecedence) {
    struct Case {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        std::list<ISOLanguage> expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, {}},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", {37}},
        {nullptr, nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", {26}},
        {nullptr, "it_IT", "de_DE.UTF-8", "fr_FR.UTF-8", {55}},
        {nullptr, "", "", "pt_BR.UTF-8", {144}},  // empty counts as unset
        {"pt_BR:pt:en", nullptr, nullptr, "fr_FR.UTF-8", {144, 93, 1}},
        {"pt_BR:xx:en_GB", "C", nullptr, "fr_FR.UTF-8", {}},  // C: LANGUAGE ignored
        {"de", nullptr, nullptr, nullptr, {}},                 // no locale is the C locale
        {"de", nullptr, nullptr, "C.UTF-8", {}},
        {nullptr, nullptr, nullptr, "POSIX", {}},
        {"::en::", nullptr, nullptr, "de_DE.UTF-8", {1}},
        {"", nullptr, nullptr, "de_DE.UTF-8", {26}},
        {"en:en_US", nullptr, nullptr, "de_DE.UTF-8", {1, 1}},  // duplicates stay
        {nullptr, nullptr, nullptr, "sr_RS@latin", {111}},
        {nullptr, nullptr, nullptr, "zh_TW.Big5", {4}},
        {nullptr, nullptr, nullptr, "nb_NO.UTF-8", {}},        // not in the table
    };
    for (const Case& c : cases) {
        Set(c.language, c.all, c.messages, c.lang);
        EXPECT_EQ(COskelLanguage::GetUserLanguages(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.all ? c.all : "-") << " "
            << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST_F(COskelLanguageEnvironment, PreferredLanguage) {
    Set("ja:fr:en", nullptr, nullptr, "fr_FR.UTF-8");
    EXPECT_EQ(COskelLanguage::GetPreferredLanguage({1, 37}), 37);
    EXPECT_EQ(COskelLanguage::GetPreferredLanguage({57, 37}), 57);
    EXPECT_EQ(COskelLanguage::GetPreferredLanguage({26}), 0);
    EXPECT_EQ(COskelLanguage::GetPreferredLanguage({}), 0);
    Set(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(COskelLanguage::GetPreferredLanguage({1, 37}), 0);
}

TEST_F(COskelLanguageEnvironment, CountryOfTheUserLocale) {
    struct Case { const char* all; const char* lang; const char* country; };
    const Case cases[] = {
        {nullptr, "pt_BR.UTF-8", "BR"}, {nullptr, "fr", ""}, {nullptr, "C", ""}, {nullptr, nullptr, ""},
        {"en_gb.utf8", "pt_BR.UTF-8", "GB"}, {nullptr, "sr_RS@latin", "RS"},
    };
    for (const Case& c : cases) {
        Set(nullptr, c.all, nullptr, c.lang);
        EXPECT_EQ(Text(COskelLanguage::GetISOCharacterCodeForUserLocation()), c.country) << (c.lang ? c.lang : "-");
    }
}

TEST_F(COskelLanguageEnvironment, LocationProviders) {
    COskelLocation& location = COskelLocation::Get();
    EXPECT_EQ(&location, &COskelLocation::Get());
    std::size_t before = location.GetLocationProviders().size();
    ASSERT_GE(before, 1u);  // the platform's, registered first

    Set(nullptr, nullptr, nullptr, "de_AT.UTF-8");
    NString country;
    EXPECT_FALSE(location.GetLocationProviders().front()(country));
    EXPECT_EQ(country.GetString(), "AT");

    location.RegisterLocationProvider([](NString& text) {
        text = NString("NZ");
        return true;
    });
    ASSERT_EQ(location.GetLocationProviders().size(), before + 1);
    EXPECT_TRUE(location.GetLocationProviders().back()(country));
    EXPECT_EQ(country.GetString(), "NZ");
}

TEST_F(COskelLanguageEnvironment, BundleLocalisationsTheUserPrefersComeFirst) {
    char folder[] = "/tmp/langbundleXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string root(folder);
    ASSERT_EQ(std::system(("mkdir -p '" + root + "/de.lproj' '" + root + "/en.lproj'").c_str()), 0);
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(folder),
                                                           static_cast<CFIndex>(root.size()), true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);

    Set("fr:de", nullptr, nullptr, "de_DE.UTF-8");
    EXPECT_EQ(COskelLanguage::GetUserLanguages(bundle), (std::list<ISOLanguage>{26, 37, 26}));
    Set(nullptr, nullptr, nullptr, "C");
    EXPECT_TRUE(COskelLanguage::GetUserLanguages(bundle).empty()) << "untranslated locale: nothing";
    CFRelease(bundle);
    std::system(("rm -rf '" + root + "'").c_str());
}

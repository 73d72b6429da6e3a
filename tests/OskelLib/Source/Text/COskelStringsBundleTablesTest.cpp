// The bundle's own string tables (shell/Resources) read by the porting
// layer's string store in each of the bundle's languages, with the prefixes
// the game object sets: the English table is UTF-16, the French UTF-8, and
// both give the same keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Text/COskelStrings.h"
#include "Text/COskelStringsMap.h"

namespace {

const char kResources[] = TZ_SOURCE_DIR "/shell/Resources";

class BundleTables : public ::testing::Test {
protected:
    void SetUp() override { COskelStrings::SetResourcesFolder(NString(kResources)); }
    void TearDown() override {
        COskelStrings::SetResourcesFolder(NString(""));
        COskelStrings strings;
        strings.SetLanguage("en");
    }
};

}  // namespace

TEST_F(BundleTables, BothLanguagesGiveEveryKeyWithTheGamesPrefixes) {
    const struct {
        const char* language;
        const char* quit;
        const char* about;
    } cases[] = {
        {"en", "Quit", "About Strevanta"},
        {"fr", "Quitter", "\xC3\x80 propos de Strevanta"},
        {"fr_CA", "Quitter", "\xC3\x80 propos de Strevanta"},  // falls back to the base language
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        COskelStrings strings;
        strings.SetPrefixes("Strevanta", {"Strevanta", "OSX", "DRM"});
        ASSERT_EQ(strings.SetLanguage(c.language), 0);
        EXPECT_EQ(std::string(COskelStrings::GetLanguageCode().GetString()), std::string(c.language).substr(0, 2));
        EXPECT_EQ(std::string(strings.GetString("Startup.Quit").GetString()), c.quit);
        EXPECT_EQ(std::string(strings.GetString("GenericUI.MenuItemAbout").GetString()), c.about);
        EXPECT_EQ(std::string(strings.GetString("GameInfo.AppDisplayName").GetString()), "Strevanta");
        // Oskel.strings holds the shared texts of every language.
        EXPECT_TRUE(strings.HasString("Oskel.OskelSupportURL"));
        EXPECT_TRUE(strings.HasString("Oskel.OskelSupportEmail"));
        ASSERT_NE(strings.GetGameStringPtrUTF8("LanguageNames.fr"), nullptr);
    }
}

TEST_F(BundleTables, TheUtf16AndUtf8TablesHoldTheSameKeys) {
    COskelStringsMap english;
    COskelStringsMap french;
    ASSERT_TRUE(english.ParsePath(NString(std::string(kResources) + "/en.lproj/Localizable.strings")));
    ASSERT_TRUE(french.ParsePath(NString(std::string(kResources) + "/fr.lproj/Localizable.strings")));
    EXPECT_GT(english.GetCount(), 30u);
    EXPECT_EQ(english.GetCount(), french.GetCount());
    for (const auto& entry : english.GetEntries()) {
        EXPECT_TRUE(french.Has(entry.first)) << entry.first.GetString();
        EXPECT_FALSE(entry.second.IsEmpty()) << entry.first.GetString();
    }
    ASSERT_NE(english.Find("GenericUI.CannotUsePreferencesFolderMessageMinor"), nullptr);
    EXPECT_NE(std::string(english.Find("GenericUI.CannotUsePreferencesFolderMessageMinor")->GetString()).find("\"%@\""),
              std::string::npos);
}

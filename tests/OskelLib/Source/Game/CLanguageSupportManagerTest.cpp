#include <gtest/gtest.h>

#include "Application/COskelInfo.h"
#include "Game/CLanguageSupportManager.h"

namespace {

ISOLanguage L(const char* code) { return COskelLanguage::GetISOCodeFromISOCharacterCode(CString(code)); }

std::unique_ptr<COskelInfo> InfoWithSupport(const char* section) {
    return COskelInfo::CreateForTesting(NString(std::string("{\"LanguageSupport\": ") + section + "}"), NString());
}

}  // namespace

TEST(CLanguageSupportManager, FilesLanguagesUnderTitlesThenUnspecified) {
    // Titles come in the document's key order (alphabetical here), so the
    // language listed under both is filed under "Text and Audio" only.
    const auto info = InfoWithSupport(R"({"Text and Audio": ["en", "fr"], "Text only": ["fr", "it"], "Bogus": ["ja"]})");
    CLanguageSupportManager manager(info.get());
    manager.UseLanguages({L("de"), L("fr"), L("en"), L("it"), L("ja"), L("de")});
    // Localised titles: without string tables holding their keys they are
    // empty; "Bogus" is not a fixed title and is empty too.
    const auto titles = manager.GetLanguageSupportTitles();
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_TRUE(titles[0].IsEmpty());
    EXPECT_EQ(titles[1], CLanguageSupportManager::kTitleUnspecified);
    const std::vector<ISOLanguage> firstWanted = {L("ja"), L("en"), L("fr"), L("it")};
    EXPECT_EQ(manager.GetLanguagesForSupportTitle(CString()), firstWanted);
    EXPECT_EQ(manager.GetLanguagesForSupportTitle(CLanguageSupportManager::kTitleUnspecified),
              (std::vector<ISOLanguage>{L("de"), L("de")}));
    EXPECT_TRUE(manager.IsLanguageSupported(L("it")));
    EXPECT_FALSE(manager.IsLanguageSupported(L("ko")));
    // A language under an empty title cannot be moved.
    manager.MoveToCategory(L("ja"), CLanguageSupportManager::kTitleDlc);
    EXPECT_EQ(manager.GetLanguageSupportTitleCount(), 2u);
}

TEST(CLanguageSupportManager, DownloadableLanguagesAndDialects) {
    const auto info = InfoWithSupport("{}");
    CLanguageSupportManager manager(info.get());
    manager.UseLanguages({L("en_GB"), L("fr"), L("en_US")});
    ASSERT_EQ(manager.GetLanguageSupportTitleCount(), 1u);
    EXPECT_EQ(manager.GetLanguageDialects(CString("en")), (std::vector<ISOLanguage>{L("en_GB"), L("en_US")}));
    EXPECT_EQ(manager.GetLanguageDialects(L("en_GB")).size(), 2u);
    EXPECT_TRUE(manager.GetLanguageDialects(CString("de")).empty());

    manager.SetLanguageAsDlc(L("fr"));
    EXPECT_EQ(manager.GetLanguagesForSupportTitle(CLanguageSupportManager::kTitleDlc),
              (std::vector<ISOLanguage>{L("fr")}));
    manager.SetLanguageAsDlc(L("ko"));  // in no category: only recorded
    EXPECT_FALSE(manager.IsLanguageSupported(L("ko")));
    // Regrouping keeps the list, but moves only filed languages: without
    // titles everything lands in "Unspecified".
    manager.UseLanguages({L("fr"), L("en_US")});
    EXPECT_EQ(manager.GetLanguageSupportTitles(), (std::vector<CString>{CLanguageSupportManager::kTitleUnspecified}));
    // The only language of a heading moved away erases the heading.
    manager.SetLanguageAsDlc(L("fr"));
    manager.MoveToCategory(L("en_US"), CLanguageSupportManager::kTitleTextOnly);
    EXPECT_EQ(manager.GetLanguageSupportTitles(),
              (std::vector<CString>{CLanguageSupportManager::kTitleDlc, CLanguageSupportManager::kTitleTextOnly}));
    manager.EraseSupportCategory(CLanguageSupportManager::kTitleDlc);
    EXPECT_EQ(manager.GetAllLanguages(), (std::vector<ISOLanguage>{L("en_US")}));
}

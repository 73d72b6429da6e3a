#include "Game/CLanguageSupportManager.h"

#include <algorithm>

#include "Application/COskelInfo.h"
#include "CoreFoundation/CFBundle.h"
#include "CoreFoundation/CoreFoundation.h"
#include "Text/COskelStrings.h"

namespace {

CString Utf8(const char* text) { return CString(text, -2, kCFStringEncodingUTF8); }

struct FixedTitle {
    const char* title;
    const char* key;  // null: not localised
};

const FixedTitle kFixedTitles[] = {
    {"Unspecified", nullptr},
    {"Free language pack available", "Startup.Free_language_pack_available"},
    {"Text and Audio", "Startup.Text_and_Audio"},
    {"Text only", "Startup.Text_only"},
    {"In-game Text and Audio only", "Startup.In-game_Text_and_Audio_only"},
    {"In-game Text only", "Startup.In-game_Text_only"},
    {"In-game Audio only", "Startup.In-game_Audio_only"},
    {"Documentation & Front Panel", "Startup.Documentation_and_Front_Panel"},
    {"Partial Docs & Front Panel", "Startup.Partial_Docs_and_Front_Panel"},
    {"Front End Panel", "Startup.Front_End_Panel"},
};

std::string StringOf(CFStringRef text) {
    char buffer[64] = {};
    return text && CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "";
}

void EraseAll(std::vector<ISOLanguage>& list, ISOLanguage language) {
    list.erase(std::remove(list.begin(), list.end(), language), list.end());
}

bool Holds(const std::vector<ISOLanguage>& list, ISOLanguage language) {
    return std::find(list.begin(), list.end(), language) != list.end();
}

}  // namespace

const CString CLanguageSupportManager::kTitleUnspecified = Utf8(kFixedTitles[0].title);
const CString CLanguageSupportManager::kTitleDlc = Utf8(kFixedTitles[1].title);
const CString CLanguageSupportManager::kTitleTextAndAudio = Utf8(kFixedTitles[2].title);
const CString CLanguageSupportManager::kTitleTextOnly = Utf8(kFixedTitles[3].title);
const CString CLanguageSupportManager::kTitleIngameTextAndAudio = Utf8(kFixedTitles[4].title);
const CString CLanguageSupportManager::kTitleIngameTextOnly = Utf8(kFixedTitles[5].title);
const CString CLanguageSupportManager::kTitleIngameAudioOnly = Utf8(kFixedTitles[6].title);
const CString CLanguageSupportManager::kTitleDocsAndFrontEnd = Utf8(kFixedTitles[7].title);
const CString CLanguageSupportManager::kTitlePartialDocsAndFrontEnd = Utf8(kFixedTitles[8].title);
const CString CLanguageSupportManager::kTitleFrontEndPanel = Utf8(kFixedTitles[9].title);

CLanguageSupportManager::CLanguageSupportManager(const COskelInfo* info) : mInfo(info) {}

const COskelInfo& CLanguageSupportManager::Info() const { return mInfo ? *mInfo : *COskelInfo::Get(); }

CLanguageSupportManager* CLanguageSupportManager::GetInstance() {
    static CLanguageSupportManager sManager = [] {
        CLanguageSupportManager manager;
        manager.Initialise();
        return manager;
    }();
    return &sManager;
}

void CLanguageSupportManager::Initialise() { UseLanguages(GetBundleSupportedLanguageCodes()); }

std::vector<ISOLanguage> CLanguageSupportManager::GetBundleSupportedLanguageCodes() {
    std::vector<ISOLanguage> languages;
    CFArrayRef localizations = CFBundleCopyBundleLocalizations(CFBundleGetMainBundle());
    if (!localizations) return languages;
    for (CFIndex i = 0, n = CFArrayGetCount(localizations); i < n; ++i) {
        const auto code = static_cast<CFStringRef>(CFArrayGetValueAtIndex(localizations, i));
        languages.push_back(COskelLanguage::GetISOCodeFromISOCharacterCode(Utf8(StringOf(code).c_str())));
    }
    CFRelease(localizations);
    return languages;
}

bool CLanguageSupportManager::SupportIsSpecified() { return !COskelInfo::Get()->GetLanguageSupportTitles().empty(); }

CString CLanguageSupportManager::LocaliseTitle(const CString& title) {
    for (const FixedTitle& fixed : kFixedTitles) {
        if (!(Utf8(fixed.title) == title)) continue;
        if (!fixed.key) return CString();
        COskelStrings* strings = COskelStrings::Get();
        if (!strings->HasString(NString(fixed.key))) return CString();
        return Utf8(strings->GetString(NString(fixed.key)).GetUTF8());
    }
    return CString();
}

void CLanguageSupportManager::UseLanguages(const std::vector<ISOLanguage>& languages) {
    mCategories.clear();
    std::vector<ISOLanguage> remaining = languages;
    const COskelInfo& info = Info();
    for (const NString& title : info.GetLanguageSupportTitles()) {
        const CString localised = LocaliseTitle(Utf8(title.GetUTF8()));
        for (const NString& code : info.GetLanguageSupportArray(title)) {
            const ISOLanguage language = COskelLanguage::GetISOCodeFromISOCharacterCode(Utf8(code.GetUTF8()));
            if (!Holds(remaining, language)) continue;
            GetListRefForHeading(localised).push_back(language);
            EraseAll(remaining, language);
        }
    }
    for (ISOLanguage language : mDlcLanguages) MoveToCategory(language, kTitleDlc);
    if (!remaining.empty()) GetListRefForHeading(kTitleUnspecified) = remaining;
}

std::vector<CString> CLanguageSupportManager::GetLanguageSupportTitles() const {
    std::vector<CString> titles;
    for (const SSupportCategory& category : mCategories) titles.push_back(category.title);
    return titles;
}

std::vector<ISOLanguage> CLanguageSupportManager::GetLanguagesForSupportTitle(const CString& title) const {
    for (const SSupportCategory& category : mCategories)
        if (category.title == title) return category.languages;
    return {};
}

std::vector<ISOLanguage> CLanguageSupportManager::GetAllLanguages() const {
    std::vector<ISOLanguage> all;
    for (const SSupportCategory& category : mCategories)
        all.insert(all.end(), category.languages.begin(), category.languages.end());
    return all;
}

bool CLanguageSupportManager::IsLanguageSupported(ISOLanguage language) const {
    for (const SSupportCategory& category : mCategories)
        if (Holds(category.languages, language)) return true;
    return false;
}

std::vector<ISOLanguage> CLanguageSupportManager::GetLanguageDialects(const CString& base) const {
    std::vector<ISOLanguage> dialects;
    for (ISOLanguage language : GetAllLanguages()) {
        CString part, region;
        COskelLanguage::SplitISOLanguage(language, part, region);
        if (part == base) dialects.push_back(language);
    }
    return dialects;
}

std::vector<ISOLanguage> CLanguageSupportManager::GetLanguageDialects(ISOLanguage language) const {
    CString part, region;
    COskelLanguage::SplitISOLanguage(language, part, region);
    return GetLanguageDialects(part);
}

void CLanguageSupportManager::SetLanguageAsDlc(ISOLanguage language) {
    mDlcLanguages.push_back(language);
    MoveToCategory(language, kTitleDlc);
}

void CLanguageSupportManager::MoveToCategory(ISOLanguage language, const CString& title) {
    auto from = std::find_if(mCategories.begin(), mCategories.end(),
                             [&](const SSupportCategory& category) { return Holds(category.languages, language); });
    if (from == mCategories.end() || from->title.IsEmpty()) return;
    EraseAll(from->languages, language);
    if (from->languages.empty()) mCategories.erase(from);
    GetListRefForHeading(title).push_back(language);
}

std::vector<ISOLanguage>& CLanguageSupportManager::GetListRefForHeading(const CString& title) {
    for (SSupportCategory& category : mCategories)
        if (category.title == title) return category.languages;
    mCategories.push_back(SSupportCategory{title, {}});
    return mCategories.back().languages;
}

void CLanguageSupportManager::EraseSupportCategory(const CString& title) {
    for (auto it = mCategories.begin(); it != mCategories.end(); ++it)
        if (it->title == title) {
            mCategories.erase(it);
            return;
        }
}

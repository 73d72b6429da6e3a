#pragma once
// The product's languages grouped under the language support titles of the
// product information, the rest under "Unspecified", and languages given as
// downloadable content under their own heading.

#include <vector>

#include "Carbon/Text/CString.h"
#include "System/COskelLanguage.h"

class COskelInfo;

class CLanguageSupportManager {
public:
    struct SSupportCategory {
        CString title;
        std::vector<ISOLanguage> languages;
    };

    static const CString kTitleUnspecified;
    static const CString kTitleDlc;
    static const CString kTitleTextAndAudio;
    static const CString kTitleTextOnly;
    static const CString kTitleIngameTextAndAudio;
    static const CString kTitleIngameTextOnly;
    static const CString kTitleIngameAudioOnly;
    static const CString kTitleDocsAndFrontEnd;
    static const CString kTitlePartialDocsAndFrontEnd;
    static const CString kTitleFrontEndPanel;

    static CLanguageSupportManager* GetInstance();

    // Groups under the titles of the given product information (null: the
    // process's, COskelInfo::Get).
    explicit CLanguageSupportManager(const COskelInfo* info = nullptr);
    void Initialise();

    static std::vector<ISOLanguage> GetBundleSupportedLanguageCodes();
    void UseLanguages(const std::vector<ISOLanguage>& languages);
    static bool SupportIsSpecified();
    static CString LocaliseTitle(const CString& title);

    std::vector<CString> GetLanguageSupportTitles() const;
    std::size_t GetLanguageSupportTitleCount() const { return mCategories.size(); }
    std::vector<ISOLanguage> GetLanguagesForSupportTitle(const CString& title) const;
    std::vector<ISOLanguage> GetAllLanguages() const;
    bool IsLanguageSupported(ISOLanguage language) const;
    std::vector<ISOLanguage> GetLanguageDialects(const CString& base) const;
    std::vector<ISOLanguage> GetLanguageDialects(ISOLanguage language) const;

    void SetLanguageAsDlc(ISOLanguage language);
    void MoveToCategory(ISOLanguage language, const CString& title);
    std::vector<ISOLanguage>& GetListRefForHeading(const CString& title);
    void EraseSupportCategory(const CString& title);

private:
    const COskelInfo& Info() const;

    const COskelInfo* mInfo;
    std::vector<SSupportCategory> mCategories;
    std::vector<ISOLanguage> mDlcLanguages;
};

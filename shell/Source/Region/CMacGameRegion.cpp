// The game's language (the application's preferred localisation), its
// change through the "AppleLanguages" preference, the languages offered, and
// the region step of the start-up chain.

#include <list>

#include "Carbon/Files/CFileUtilities.h"
#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFBundle.h"
#include "CoreFoundation/CFPreferences.h"
#include "Files/TovrashRegistry.h"
#include "Game/CLanguageSupportManager.h"
#include "Game/CSteamUtilities.h"
#include "Debugging/OskelLog.h"
#include "MacGame/CMacGame.h"
#include "Text/COskelStrings.h"
#include "Tovrash/WinReg.h"
#include "Tovrash/WinSysInfo.h"

namespace {

constexpr const char* kRegionConfigKey = "Software\\Tovrash\\Config";

// The languages offered for choice, in this order.
const char* const kPossibleLanguages[] = {"en_GB", "fr", "de", "it",  "nl", "sv", "es", "es_MX", "es_419", "pt",
                                          "pt_BR", "en", "da", "ja", "ru", "pl", "cs", "ko",    "zh_TW",  "ar"};

// The first entry of a localisation array as a language id; 0 when empty.
ISOLanguage RegionFirstLanguage(CFArrayRef localisations) {
    if (!localisations || CFArrayGetCount(localisations) == 0) return 0;
    const auto first = static_cast<CFStringRef>(CFArrayGetValueAtIndex(localisations, 0));
    return COskelLanguage::GetISOCodeFromISOCharacterCode(CString(first));
}

}  // namespace

ISOLanguage CMacGame::GetPreferredLanguageCode(bool fromBundleList) {
    CFArrayRef localisations = CFBundleCopyBundleLocalizations(CFBundleGetMainBundle());
    if (!localisations) return 0;
    ISOLanguage language = 0;
    if (CFArrayGetCount(localisations) > 0) {
        CFArrayRef preferred = fromBundleList ? CFBundleCopyPreferredLocalizationsFromArray(localisations)
                                              : CFBundleCopyLocalizationsForPreferences(localisations, nullptr);
        language = RegionFirstLanguage(preferred);
        if (preferred) CFRelease(preferred);
    }
    CFRelease(localisations);
    return language;
}

ISOLanguage CMacGame::GetLanguageCode() { return GetPreferredLanguageCode(true); }

NString CMacGame::GetLanguageName() {
    const ISOLanguage language = GetLanguageCode();
    // A bundle without localisations has no language of its own.
    if (language == 0) return COskelGameLegacy::GetLanguageName();
    return NString(COskelLanguage::GetISO639LanguageCodeFromISOCode(language));
}

void CMacGame::SetLanguageCode(ISOLanguage language, bool reinitialiseRegion) {
    const CFStringRef key = CFSTR("AppleLanguages");
    if (language == kLanguageSystemChoice) {
        CFPreferencesSetAppValue(key, nullptr, kCFPreferencesCurrentApplication);
    } else {
        const CString code = COskelLanguage::GetISO639LanguageCodeFromISOCode(language);
        const void* values[] = {code.GetCFString()};
        CFArrayRef array = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
        CFPreferencesSetAppValue(key, array, kCFPreferencesCurrentApplication);
        CFRelease(array);
    }
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);

    Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, RegistryKey(), "Language", static_cast<unsigned>(language));
    Tovrash::RegFlushKey(nullptr);
    SetLanguageSelf(language);
    if (reinitialiseRegion) InitialiseRegion();
}

CString CMacGame::GetLocalLanguageNameForCode(ISOLanguage language) {
    const CString code = COskelLanguage::GetISO639LanguageCodeFromISOCode(language);
    return CString(COskelStrings::Get()->GetString(NString(CString("LanguageNames.") + code)));
}

std::vector<CString> CMacGame::GetPossibleLanguageNames() {
    std::vector<CString> names;
    for (const char* code : kPossibleLanguages) names.emplace_back(code);
    return names;
}

bool CMacGame::ShouldDisplayLanguageSupportHeadings() {
    bool ignore = false;
    return !(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, RegistryKey(), "IgnoreLanguageHeadings", ignore) && ignore);
}

int CMacGame::InitialiseRegion() {
    const ISOLanguage game = GetLanguageCode();
    if (GetDetailedDeliveryMethod() == kDeliverySteam) {
        ISOLanguage steam = 0;
        const CFile steamLanguage = GetGameResources(CString("steam_language"), false);
        if (steamLanguage.FileExists()) {
            CFile readable(steamLanguage);
            CString code = CFileUtilities::ReadText(readable, kCFStringEncodingUTF8);
            code.TrimAll(CString(" \t\r\n"));
            steam = COskelLanguage::GetISOCodeFromISOCharacterCode(code);
        } else {
            steam = CSteamUtilities::GetCurrentISOLanguage();
        }
        CLanguageSupportManager* support = CLanguageSupportManager::GetInstance();
        if (steam != 0 && support && support->IsLanguageSupported(steam)) {
            CString gameBase, gameRegion, steamBase, steamRegion;
            COskelLanguage::SplitISOLanguage(game, gameBase, gameRegion);
            COskelLanguage::SplitISOLanguage(steam, steamBase, steamRegion);
            if (!gameBase.EqualNoCase(steamBase)) {
                const std::vector<ISOLanguage> dialects = support->GetLanguageDialects(steam);
                const ISOLanguage preferred =
                    COskelLanguage::GetPreferredLanguage(std::list<ISOLanguage>(dialects.begin(), dialects.end()));
                SetLanguageCode(preferred != 0 ? preferred : steam, false);
                DoErrorDialog(CString("kErrorChangeRequiresManualRelaunch"), std::vector<CString>(),
                              std::vector<CString>(), nullptr);
                return kStartupAlertShown;
            }
        }
    }
    const Tovrash::LANGID windows = Tovrash::WinLangIDFromISOLanguageCode(game);
    Tovrash::SetRegistryData(HKEY_CURRENT_USER, kRegionConfigKey, "WinLANGID", &windows, sizeof windows,
                              Tovrash::REG_BINARY);
    COskelLog::GetDebugLog()->Log(0, kLogPriorityInfo, __FILE__, __func__, __LINE__, "language: %s, WinLANGID 0x%04x",
                                  GetLanguageName().GetUTF8(), static_cast<unsigned>(windows));
    return 0;
}

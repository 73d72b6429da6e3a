#pragma once
// Languages named by one integer for the whole porting layer, and their
// ISO 639 style codes ("en", "en_GB", "pt-BR").

#include <cstdint>
#include <list>

#include "Carbon/Text/CString.h"

typedef struct __CFBundle* CFBundleRef;

typedef std::int32_t ISOLanguage;  // 0: no language

class COskelLanguage {
public:
    // The code of a language; "Unknown" for identifiers not in the table.
    static CString GetISO639LanguageCodeFromISOCode(ISOLanguage language);

    // The identifier of a code (case ignored, "-" read as "_"); a code with an
    // unknown region falls back to its first two letters; 0 when unknown.
    static ISOLanguage GetISOCodeFromISOCharacterCode(const CString& code);

    // "pt_BR" gives "pt" and "BR"; "fr" gives "fr" and an empty region.
    static void SplitISOLanguage(ISOLanguage language, CString& languageCode, CString& region);

    // The user's languages, most wanted first. On Linux they come from the
    // environment as gettext reads it: the colon-separated LANGUAGE list, or
    // else the messages locale (LC_ALL, then LC_MESSAGES, then LANG); none
    // when that locale is C or POSIX. Codes not in the table are skipped.
    static std::list<ISOLanguage> GetUserLanguages();
    // The same with the given bundle's localisations (the main bundle's above)
    // placed first, in the user's order of preference.
    static std::list<ISOLanguage> GetUserLanguages(CFBundleRef bundle);

    // The first user language that is also supported; 0 when none is.
    static ISOLanguage GetPreferredLanguage(const std::list<ISOLanguage>& supported);

    // The country of the user's locale ("BR" of pt_BR.UTF-8); empty when the
    // locale names none.
    static CString GetISOCharacterCodeForUserLocation();
};

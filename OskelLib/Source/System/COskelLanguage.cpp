#include "System/COskelLanguage.h"

#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFBundle.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

struct LanguageRow {
    const char* code;
    ISOLanguage language;
};

// Order matters: a later row with the same lower-cased code wins the code
// look-up (the second es_MX), and the first row of a language names it.
const LanguageRow kLanguageTable[] = {
    {"aa", 5}, {"ab", 6}, {"af", 7}, {"am", 8}, {"ar", 9}, {"as", 10}, {"ay", 11}, {"az", 12},
    {"ba", 13}, {"be", 14}, {"bg", 15}, {"bh", 16}, {"bi", 17}, {"bn", 18}, {"bo", 19}, {"br", 20},
    {"ca", 21}, {"co", 22}, {"cs", 23}, {"cz", 23}, {"cy", 24}, {"da", 25}, {"de", 26}, {"dz", 27},
    {"el", 28}, {"en", 1}, {"en_US", 1}, {"en_GB", 2}, {"en_AU", 2}, {"en_CA", 2}, {"eo", 29},
    {"es", 30}, {"es_MX", 143}, {"es_419", 145}, {"es_AR", 145}, {"es_BO", 145}, {"es_CL", 145},
    {"es_CO", 145}, {"es_CR", 145}, {"es_DO", 145}, {"es_EC", 145}, {"es_GQ", 145}, {"es_GT", 145},
    {"es_HN", 145}, {"es_MX", 145}, {"es_NI", 145}, {"es_PA", 145}, {"es_PE", 145}, {"es_PR", 145},
    {"es_PY", 145}, {"es_SV", 145}, {"es_US", 145}, {"es_UY", 145}, {"es_VE", 145}, {"et", 31},
    {"eu", 32}, {"fa", 33}, {"fi", 34}, {"fj", 35}, {"fo", 36}, {"fr", 37}, {"fr_CA", 147},
    {"fy", 38}, {"ga", 39}, {"gd", 40}, {"gl", 41}, {"gn", 42}, {"gu", 43}, {"ha", 44}, {"he", 45},
    {"hi", 46}, {"hr", 47}, {"hu", 48}, {"hy", 49}, {"ia", 50}, {"id", 51}, {"ie", 52}, {"ik", 53},
    {"is", 54}, {"it", 55}, {"iu", 56}, {"ja", 57}, {"jw", 58}, {"ka", 59}, {"kk", 60}, {"kl", 61},
    {"km", 62}, {"kn", 63}, {"ko", 64}, {"ks", 65}, {"ku", 66}, {"ky", 67}, {"la", 68}, {"ln", 69},
    {"lo", 70}, {"lt", 71}, {"lv", 72}, {"mg", 73}, {"mi", 74}, {"mk", 75}, {"ml", 76}, {"mn", 77},
    {"mo", 78}, {"mr", 79}, {"ms", 80}, {"mt", 81}, {"my", 82}, {"na", 83}, {"ne", 84}, {"nl", 85},
    {"nl_BE", 146}, {"no", 86}, {"oc", 87}, {"om", 88}, {"or", 89}, {"pa", 90}, {"pl", 91},
    {"ps", 92}, {"pt", 93}, {"pt_BR", 144}, {"qu", 94}, {"rm", 95}, {"rn", 96}, {"ro", 97},
    {"ru", 98}, {"rw", 99}, {"sa", 100}, {"sd", 101}, {"sg", 102}, {"sh", 103}, {"si", 104},
    {"sk", 105}, {"sl", 106}, {"sm", 107}, {"sn", 108}, {"so", 109}, {"sq", 110}, {"sr", 111},
    {"ss", 112}, {"st", 113}, {"su", 114}, {"sv", 115}, {"sw", 116}, {"ta", 117}, {"te", 118},
    {"tg", 119}, {"th", 120}, {"ti", 121}, {"tk", 122}, {"tl", 123}, {"tn", 124}, {"to", 125},
    {"tr", 126}, {"ts", 127}, {"tt", 128}, {"tw", 129}, {"ug", 130}, {"uk", 131}, {"ur", 132},
    {"uz", 133}, {"vi", 134}, {"vo", 135}, {"wo", 136}, {"xh", 137}, {"yi", 138}, {"yo", 139},
    {"za", 140}, {"zh_CN", 3}, {"zh_TW", 4}, {"zh", 141}, {"zu", 142},
};

std::string ToLowerASCII(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const std::map<std::string, ISOLanguage>& CodeToLanguage() {
    static const std::map<std::string, ISOLanguage> map = [] {
        std::map<std::string, ISOLanguage> m;
        for (const LanguageRow& row : kLanguageTable) m[ToLowerASCII(row.code)] = row.language;
        return m;
    }();
    return map;
}

const std::multimap<ISOLanguage, std::string>& LanguageToCodes() {
    static const std::multimap<ISOLanguage, std::string> map = [] {
        std::multimap<ISOLanguage, std::string> m;
        for (const LanguageRow& row : kLanguageTable) m.emplace(row.language, row.code);
        return m;
    }();
    return map;
}

std::string CodeOf(ISOLanguage language) {
    auto [first, last] = LanguageToCodes().equal_range(language);
    if (first == last) return {};
    if (first->second.find('_') == std::string::npos) return first->second;
    for (auto it = std::next(first); it != last; ++it)
        if (it->second.find('_') == std::string::npos) return it->second;
    return first->second;
}

CString FromUTF8(const std::string& text) { return CString(NString(text)); }

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The locale that messages follow, by POSIX precedence; "C" when none is set.
std::string MessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = NonEmptyEnv(name)) return value;
    return "C";
}

bool IsUntranslatedLocale(std::string_view locale) {
    return locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.";
}

// "pt_BR.UTF-8@euro" -> "pt_BR".
std::string_view StripCodesetAndModifier(std::string_view locale) {
    return locale.substr(0, locale.find_first_of(".@"));
}

}  // namespace

CString COskelLanguage::GetISO639LanguageCodeFromISOCode(ISOLanguage language) {
    std::string code = CodeOf(language);
    return FromUTF8(code.empty() ? std::string("Unknown") : code);
}

ISOLanguage COskelLanguage::GetISOCodeFromISOCharacterCode(const CString& code) {
    std::string whole = ToLowerASCII(code.GetUTF8());
    std::string base = whole.substr(0, 2);
    for (char& c : whole)
        if (c == '-') c = '_';
    const auto& map = CodeToLanguage();
    if (auto it = map.find(whole); it != map.end()) return it->second;
    if (auto it = map.find(base); it != map.end()) return it->second;
    return 0;
}

void COskelLanguage::SplitISOLanguage(ISOLanguage language, CString& languageCode, CString& region) {
    std::string code = CodeOf(language);
    if (code.empty()) code = "Unknown";
    std::size_t underscore = code.find('_');
    if (underscore == std::string::npos) {
        languageCode = FromUTF8(code);
        region.Clear();
    } else {
        languageCode = FromUTF8(code.substr(0, underscore));
        region = FromUTF8(code.substr(underscore + 1));
    }
}

std::list<ISOLanguage> COskelLanguage::GetUserLanguages() { return GetUserLanguages(CFBundleGetMainBundle()); }

std::list<ISOLanguage> COskelLanguage::GetUserLanguages(CFBundleRef bundle) {
    std::list<ISOLanguage> languages;
    std::string locale = MessagesLocale();
    // gettext ignores LANGUAGE under the C locale: nothing is translated then.
    if (IsUntranslatedLocale(locale)) return languages;

    // The bundle's own localisations the user prefers come first.
    if (bundle) {
        if (CFArrayRef available = CFBundleCopyBundleLocalizations(bundle)) {
            if (CFArrayRef preferred = CFBundleCopyPreferredLocalizationsFromArray(available)) {
                for (CFIndex i = 0; i < CFArrayGetCount(preferred); ++i) {
                    const CString code(static_cast<CFStringRef>(CFArrayGetValueAtIndex(preferred, i)), false);
                    if (ISOLanguage id = GetISOCodeFromISOCharacterCode(code)) languages.push_back(id);
                }
                CFRelease(preferred);
            }
            CFRelease(available);
        }
    }

    auto add = [&](std::string_view entry) {
        entry = StripCodesetAndModifier(entry);
        if (entry.empty()) return;
        if (ISOLanguage id = GetISOCodeFromISOCharacterCode(FromUTF8(std::string(entry)))) languages.push_back(id);
    };
    if (const char* list = NonEmptyEnv("LANGUAGE")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            add(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    } else {
        add(locale);
    }
    return languages;
}

ISOLanguage COskelLanguage::GetPreferredLanguage(const std::list<ISOLanguage>& supported) {
    if (supported.empty()) return 0;
    for (ISOLanguage language : GetUserLanguages())
        for (ISOLanguage candidate : supported)
            if (candidate == language) return language;
    return 0;
}

CString COskelLanguage::GetISOCharacterCodeForUserLocation() {
    std::string locale = MessagesLocale();
    if (IsUntranslatedLocale(locale)) return CString();
    std::string_view name = StripCodesetAndModifier(locale);
    std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos) return CString();
    std::string country(name.substr(underscore + 1));
    for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return FromUTF8(country);
}

#include "CoreFoundation/CFLocale.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include <unicode/uloc.h>

#include "CFTimeZoneInternal.h"
#include "CoreFoundation/CFRuntime.h"

struct __CFLocale {
    CFRuntimeBase base;
    CFStringRef identifier;
};

namespace {

void LocaleFinalize(CFTypeRef cf) {
    auto* locale = static_cast<__CFLocale*>(const_cast<void*>(cf));
    if (locale->identifier) CFRelease(locale->identifier);
    locale->identifier = nullptr;
}

Boolean LocaleEqual(CFTypeRef a, CFTypeRef b) {
    return CFEqual(static_cast<const __CFLocale*>(a)->identifier, static_cast<const __CFLocale*>(b)->identifier);
}

CFHashCode LocaleHash(CFTypeRef cf) { return CFHash(static_cast<const __CFLocale*>(cf)->identifier); }

CFStringRef LocaleDescription(CFTypeRef cf) {
    return CFStringCreateCopy(nullptr, static_cast<const __CFLocale*>(cf)->identifier);
}

const CFRuntimeClass kLocaleClass = {"CFLocale", LocaleFinalize, LocaleEqual, LocaleHash, LocaleDescription};

// ICU's canonical form with '_' separators; "" for the root locale.
std::string Canonical(const std::string& id) {
    if (id.empty()) return id;
    char buf[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uloc_canonicalize(id.c_str(), buf, sizeof buf, &status);
    if (U_FAILURE(status) || n <= 0 || n >= static_cast<int32_t>(sizeof buf)) return id;
    std::string out(buf, static_cast<std::size_t>(n));
    for (char& c : out)
        if (c == '-') c = '_';
    return out;
}

CFLocaleRef MakeLocale(CFAllocatorRef allocator, const std::string& id) {
    CFStringRef identifier = cftz::CreateUtf8String(allocator, id);
    if (!identifier) return nullptr;
    auto* locale = static_cast<__CFLocale*>(const_cast<void*>(_CFRuntimeCreateInstance(
        allocator, CFLocaleGetTypeID(), sizeof(__CFLocale) - sizeof(CFRuntimeBase))));
    if (!locale) {
        CFRelease(identifier);
        return nullptr;
    }
    locale->identifier = identifier;
    return locale;
}

// The POSIX locale name the user chose for messages, without charset or modifier.
std::string UserLocaleName() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value) continue;
        std::string name(value);
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
        return name;
    }
    return "en_US_POSIX";
}

}  // namespace

CFTypeID CFLocaleGetTypeID(void) {
    static const CFTypeID id = _CFRuntimeRegisterClass(&kLocaleClass);
    return id;
}

CFLocaleRef CFLocaleGetSystem(void) {
    static const CFLocaleRef root = [] {
        CFLocaleRef locale = MakeLocale(nullptr, "");
        if (locale) _CFRuntimeSetImmortal(locale);
        return locale;
    }();
    return root;
}

CFLocaleRef CFLocaleCopyCurrent(void) { return MakeLocale(nullptr, Canonical(UserLocaleName())); }

CFLocaleRef CFLocaleCreate(CFAllocatorRef allocator, CFLocaleIdentifier localeIdentifier) {
    if (!localeIdentifier) return nullptr;
    return MakeLocale(allocator, Canonical(cftz::Utf8Of(localeIdentifier)));
}

CFLocaleRef CFLocaleCreateCopy(CFAllocatorRef, CFLocaleRef locale) {
    return locale ? static_cast<CFLocaleRef>(CFRetain(locale)) : nullptr;
}

CFLocaleIdentifier CFLocaleGetIdentifier(CFLocaleRef locale) { return locale ? locale->identifier : nullptr; }

CFLocaleIdentifier CFLocaleCreateCanonicalLocaleIdentifierFromString(CFAllocatorRef allocator,
                                                                     CFStringRef localeIdentifier) {
    if (!localeIdentifier) return nullptr;
    return cftz::CreateUtf8String(allocator, Canonical(cftz::Utf8Of(localeIdentifier)));
}

UInt32 CFLocaleGetWindowsLocaleCodeFromLocaleIdentifier(CFLocaleIdentifier localeIdentifier) {
    const std::string id = Canonical(cftz::Utf8Of(localeIdentifier));
    if (id.empty()) return 0;
    UInt32 lcid = uloc_getLCID(id.c_str());
    // A bare language gives a language-only code (0x07); Windows callers want
    // the full one of the language's usual country (0x0407).
    if (lcid != 0 && lcid < 0x400) {
        char likely[ULOC_FULLNAME_CAPACITY], lang[ULOC_LANG_CAPACITY], country[ULOC_COUNTRY_CAPACITY];
        UErrorCode status = U_ZERO_ERROR;
        uloc_addLikelySubtags(id.c_str(), likely, sizeof likely, &status);
        uloc_getLanguage(likely, lang, sizeof lang, &status);
        uloc_getCountry(likely, country, sizeof country, &status);
        if (U_SUCCESS(status) && *country) {
            std::string full = std::string(lang) + "_" + country;
            if (UInt32 better = uloc_getLCID(full.c_str())) lcid = better;
        }
    }
    return lcid;
}

CFLocaleIdentifier CFLocaleCreateLocaleIdentifierFromWindowsLocaleCode(CFAllocatorRef allocator, UInt32 lcid) {
    char buf[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uloc_getLocaleForLCID(lcid, buf, sizeof buf, &status);
    if (U_FAILURE(status) || n <= 0) return nullptr;
    return cftz::CreateUtf8String(allocator, Canonical(std::string(buf, static_cast<std::size_t>(n))));
}

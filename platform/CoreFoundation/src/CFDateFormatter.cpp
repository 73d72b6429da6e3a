#include "CoreFoundation/CFDateFormatter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <unicode/ucal.h>
#include <unicode/udat.h>

#include "CFTimeZoneInternal.h"
#include "CoreFoundation/CFRuntime.h"

struct __CFDateFormatter {
    CFRuntimeBase base;
    CFLocaleRef locale;
    CFTimeZoneRef timeZone;
    CFStringRef format;
    CFDateFormatterStyle dateStyle;
    CFDateFormatterStyle timeStyle;
};

namespace {

void FormatterFinalize(CFTypeRef cf) {
    auto* f = static_cast<__CFDateFormatter*>(const_cast<void*>(cf));
    if (f->locale) CFRelease(f->locale);
    if (f->timeZone) CFRelease(f->timeZone);
    if (f->format) CFRelease(f->format);
}

const CFRuntimeClass kFormatterClass = {"CFDateFormatter", FormatterFinalize, nullptr, nullptr, nullptr};

UDateFormatStyle IcuStyle(CFDateFormatterStyle style) {
    switch (style) {
        case kCFDateFormatterShortStyle: return UDAT_SHORT;
        case kCFDateFormatterMediumStyle: return UDAT_MEDIUM;
        case kCFDateFormatterLongStyle: return UDAT_LONG;
        case kCFDateFormatterFullStyle: return UDAT_FULL;
        default: return UDAT_NONE;
    }
}

std::u16string Utf16Of(CFStringRef s) {
    if (!s) return std::u16string();
    std::u16string out(static_cast<std::size_t>(CFStringGetLength(s)), u'\0');
    CFStringGetCharacters(s, CFRangeMake(0, static_cast<CFIndex>(out.size())),
                          reinterpret_cast<UniChar*>(out.data()));
    return out;
}

CFStringRef MakeString(CFAllocatorRef allocator, const UChar* text, int32_t length) {
    return CFStringCreateWithCharacters(allocator, reinterpret_cast<const UniChar*>(text), length);
}

struct UdatCloser {
    void operator()(UDateFormat* f) const { udat_close(f); }
};
struct UcalCloser {
    void operator()(UCalendar* c) const { ucal_close(c); }
};
using UdatPtr = std::unique_ptr<UDateFormat, UdatCloser>;
using UcalPtr = std::unique_ptr<UCalendar, UcalCloser>;

std::u16string FixedZoneId(std::int32_t utoff) {
    if (utoff == 0) return u"GMT";
    const int a = utoff < 0 ? -utoff : utoff;
    char buf[24];
    std::snprintf(buf, sizeof buf, "GMT%c%02d:%02d", utoff < 0 ? '-' : '+', a / 3600, a % 3600 / 60);
    return std::u16string(buf, buf + std::strlen(buf));
}

// The ICU zone id to use for a moment: the zone's own name when ICU knows it
// and agrees with our rules there, else a fixed zone with our offset (ICU's
// built-in data can lag the system's tz database).
std::u16string IcuZoneFor(CFTimeZoneRef tz, CFAbsoluteTime at) {
    const std::int32_t utoff = cftz::ZoneOf(tz).At(cftz::UnixSeconds(at)).utoff;
    std::u16string name = Utf16Of(CFTimeZoneGetName(tz));
    if (!name.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        UChar canonical[128];
        UBool isSystem = false;
        ucal_getCanonicalTimeZoneID(reinterpret_cast<const UChar*>(name.data()), static_cast<int32_t>(name.size()),
                                    canonical, 128, &isSystem, &status);
        if (U_SUCCESS(status) && isSystem) {
            UcalPtr cal(ucal_open(reinterpret_cast<const UChar*>(name.data()), static_cast<int32_t>(name.size()),
                                  "", UCAL_GREGORIAN, &status));
            if (U_SUCCESS(status)) {
                ucal_setMillis(cal.get(), std::floor(at + kCFAbsoluteTimeIntervalSince1970) * 1000.0, &status);
                const int32_t icuOffset =
                    ucal_get(cal.get(), UCAL_ZONE_OFFSET, &status) + ucal_get(cal.get(), UCAL_DST_OFFSET, &status);
                if (U_SUCCESS(status) && icuOffset == utoff * 1000) return name;
            }
        }
    }
    return FixedZoneId(utoff);
}

std::string LocaleIdOf(CFLocaleRef locale) {
    return locale ? cftz::Utf8Of(CFLocaleGetIdentifier(locale)) : std::string();
}

UdatPtr OpenFormat(CFDateFormatterRef f, CFAbsoluteTime at) {
    const std::u16string pattern = Utf16Of(f->format);
    const std::u16string zone = IcuZoneFor(f->timeZone, at);
    UErrorCode status = U_ZERO_ERROR;
    UdatPtr fmt(udat_open(UDAT_PATTERN, UDAT_PATTERN, LocaleIdOf(f->locale).c_str(),
                          reinterpret_cast<const UChar*>(zone.data()), static_cast<int32_t>(zone.size()),
                          reinterpret_cast<const UChar*>(pattern.data()), static_cast<int32_t>(pattern.size()),
                          &status));
    if (U_FAILURE(status)) return nullptr;
    return fmt;
}

}  // namespace

CFTypeID CFDateFormatterGetTypeID(void) {
    static const CFTypeID id = _CFRuntimeRegisterClass(&kFormatterClass);
    return id;
}

CFDateFormatterRef CFDateFormatterCreate(CFAllocatorRef allocator, CFLocaleRef locale,
                                         CFDateFormatterStyle dateStyle, CFDateFormatterStyle timeStyle) {
    if (dateStyle < kCFDateFormatterNoStyle || dateStyle > kCFDateFormatterFullStyle ||
        timeStyle < kCFDateFormatterNoStyle || timeStyle > kCFDateFormatterFullStyle)
        return nullptr;
    if (!locale) locale = CFLocaleGetSystem();
    std::u16string pattern;
    if (dateStyle != kCFDateFormatterNoStyle || timeStyle != kCFDateFormatterNoStyle) {
        UErrorCode status = U_ZERO_ERROR;
        UdatPtr fmt(udat_open(IcuStyle(timeStyle), IcuStyle(dateStyle), LocaleIdOf(locale).c_str(), u"GMT", 3,
                              nullptr, 0, &status));
        if (U_FAILURE(status)) return nullptr;
        UChar buf[256];
        int32_t n = udat_toPattern(fmt.get(), false, buf, 256, &status);
        if (U_FAILURE(status)) return nullptr;
        pattern.assign(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n));
    }
    auto* f = static_cast<__CFDateFormatter*>(const_cast<void*>(_CFRuntimeCreateInstance(
        allocator, CFDateFormatterGetTypeID(), sizeof(__CFDateFormatter) - sizeof(CFRuntimeBase))));
    if (!f) return nullptr;
    f->locale = static_cast<CFLocaleRef>(CFRetain(locale));
    f->timeZone = CFTimeZoneCopyDefault();
    f->format = MakeString(allocator, reinterpret_cast<const UChar*>(pattern.data()),
                           static_cast<int32_t>(pattern.size()));
    f->dateStyle = dateStyle;
    f->timeStyle = timeStyle;
    if (!f->format) {
        CFRelease(f);
        return nullptr;
    }
    return f;
}

CFLocaleRef CFDateFormatterGetLocale(CFDateFormatterRef f) { return f ? f->locale : nullptr; }
CFDateFormatterStyle CFDateFormatterGetDateStyle(CFDateFormatterRef f) { return f ? f->dateStyle : 0; }
CFDateFormatterStyle CFDateFormatterGetTimeStyle(CFDateFormatterRef f) { return f ? f->timeStyle : 0; }
CFStringRef CFDateFormatterGetFormat(CFDateFormatterRef f) { return f ? f->format : nullptr; }

void CFDateFormatterSetFormat(CFDateFormatterRef f, CFStringRef formatString) {
    if (!f || !formatString) return;
    CFStringRef copy = CFStringCreateCopy(nullptr, formatString);
    if (!copy) return;
    CFRelease(f->format);
    f->format = copy;
}

void CFDateFormatterSetProperty(CFDateFormatterRef f, CFStringRef key, CFTypeRef value) {
    if (!f || !key || !value) return;
    if (CFEqual(key, kCFDateFormatterTimeZone) && CFGetTypeID(value) == CFTimeZoneGetTypeID()) {
        CFRetain(value);
        if (f->timeZone) CFRelease(f->timeZone);
        f->timeZone = static_cast<CFTimeZoneRef>(value);
    }
}

CFTypeRef CFDateFormatterCopyProperty(CFDateFormatterRef f, CFStringRef key) {
    if (!f || !key) return nullptr;
    if (CFEqual(key, kCFDateFormatterTimeZone) && f->timeZone) return CFRetain(f->timeZone);
    return nullptr;
}

CFStringRef CFDateFormatterCreateStringWithAbsoluteTime(CFAllocatorRef allocator, CFDateFormatterRef f,
                                                        CFAbsoluteTime at) {
    if (!f) return nullptr;
    if (CFStringGetLength(f->format) == 0) return MakeString(allocator, nullptr, 0);
    UdatPtr fmt = OpenFormat(f, at);
    if (!fmt) return nullptr;
    const UDate millis = (at + kCFAbsoluteTimeIntervalSince1970) * 1000.0;
    std::vector<UChar> buf(128);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = udat_format(fmt.get(), millis, buf.data(), static_cast<int32_t>(buf.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buf.resize(static_cast<std::size_t>(n) + 1);
        status = U_ZERO_ERROR;
        n = udat_format(fmt.get(), millis, buf.data(), static_cast<int32_t>(buf.size()), nullptr, &status);
    }
    if (U_FAILURE(status)) return nullptr;
    return MakeString(allocator, buf.data(), n);
}

CFStringRef CFDateFormatterCreateStringWithDate(CFAllocatorRef allocator, CFDateFormatterRef f, CFDateRef date) {
    if (!date) return nullptr;
    return CFDateFormatterCreateStringWithAbsoluteTime(allocator, f, CFDateGetAbsoluteTime(date));
}

Boolean CFDateFormatterGetAbsoluteTimeFromString(CFDateFormatterRef f, CFStringRef string, CFRange* rangep,
                                                 CFAbsoluteTime* atp) {
    if (!f || !string || CFStringGetLength(f->format) == 0) return false;
    std::u16string text = Utf16Of(string);
    CFIndex start = 0, length = static_cast<CFIndex>(text.size());
    if (rangep) {
        if (rangep->location < 0 || rangep->length < 0 || rangep->location + rangep->length > length) return false;
        start = rangep->location;
        length = rangep->length;
    }
    UdatPtr fmt = OpenFormat(f, CFAbsoluteTimeGetCurrent());
    if (!fmt) return false;
    udat_setLenient(fmt.get(), false);
    UErrorCode status = U_ZERO_ERROR;
    int32_t pos = 0;
    const UDate millis = udat_parse(fmt.get(), reinterpret_cast<const UChar*>(text.data()) + start,
                                    static_cast<int32_t>(length), &pos, &status);
    if (U_FAILURE(status) || (!rangep && pos != length)) return false;
    if (rangep) rangep->length = pos;
    if (atp) *atp = millis / 1000.0 - kCFAbsoluteTimeIntervalSince1970;
    return true;
}

CFDateRef CFDateFormatterCreateDateFromString(CFAllocatorRef allocator, CFDateFormatterRef f, CFStringRef string,
                                              CFRange* rangep) {
    CFAbsoluteTime at;
    if (!CFDateFormatterGetAbsoluteTimeFromString(f, string, rangep, &at)) return nullptr;
    return CFDateCreate(allocator, at);
}

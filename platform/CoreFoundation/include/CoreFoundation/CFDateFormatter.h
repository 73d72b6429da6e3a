#pragma once
// Date formatters of the stand-in, over ICU. A formatter formats in its
// locale and time zone (the default zone unless set) with the pattern its
// styles give, or one set with CFDateFormatterSetFormat.

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFDate.h"
#include "CoreFoundation/CFLocale.h"
#include "CoreFoundation/CFString.h"
#include "CoreFoundation/CFTimeZone.h"

CF_EXTERN_C_BEGIN

typedef struct __CFDateFormatter* CFDateFormatterRef;

typedef CFIndex CFDateFormatterStyle;
enum {
    kCFDateFormatterNoStyle = 0,
    kCFDateFormatterShortStyle = 1,
    kCFDateFormatterMediumStyle = 2,
    kCFDateFormatterLongStyle = 3,
    kCFDateFormatterFullStyle = 4
};

// Property key: the formatter's time zone (a CFTimeZoneRef).
#define kCFDateFormatterTimeZone CFSTR("kCFDateFormatterTimeZoneKey")

CF_EXPORT CFTypeID CFDateFormatterGetTypeID(void);
// A NULL locale means the system (root) locale. NULL for a style out of range.
CF_EXPORT CFDateFormatterRef CFDateFormatterCreate(CFAllocatorRef allocator, CFLocaleRef locale,
                                                   CFDateFormatterStyle dateStyle, CFDateFormatterStyle timeStyle);
CF_EXPORT CFLocaleRef CFDateFormatterGetLocale(CFDateFormatterRef formatter);
CF_EXPORT CFDateFormatterStyle CFDateFormatterGetDateStyle(CFDateFormatterRef formatter);
CF_EXPORT CFDateFormatterStyle CFDateFormatterGetTimeStyle(CFDateFormatterRef formatter);
// The ICU/Unicode pattern in use ("" when both styles are none).
CF_EXPORT CFStringRef CFDateFormatterGetFormat(CFDateFormatterRef formatter);
CF_EXPORT void CFDateFormatterSetFormat(CFDateFormatterRef formatter, CFStringRef formatString);
CF_EXPORT void CFDateFormatterSetProperty(CFDateFormatterRef formatter, CFStringRef key, CFTypeRef value);
CF_EXPORT CFTypeRef CFDateFormatterCopyProperty(CFDateFormatterRef formatter, CFStringRef key);

CF_EXPORT CFStringRef CFDateFormatterCreateStringWithDate(CFAllocatorRef allocator, CFDateFormatterRef formatter,
                                                          CFDateRef date);
CF_EXPORT CFStringRef CFDateFormatterCreateStringWithAbsoluteTime(CFAllocatorRef allocator,
                                                                  CFDateFormatterRef formatter, CFAbsoluteTime at);
// Parses the whole string (or the range, which then gives back the part
// read); false, or NULL, when it does not match the pattern.
CF_EXPORT Boolean CFDateFormatterGetAbsoluteTimeFromString(CFDateFormatterRef formatter, CFStringRef string,
                                                           CFRange* rangep, CFAbsoluteTime* atp);
CF_EXPORT CFDateRef CFDateFormatterCreateDateFromString(CFAllocatorRef allocator, CFDateFormatterRef formatter,
                                                        CFStringRef string, CFRange* rangep);

CF_EXTERN_C_END

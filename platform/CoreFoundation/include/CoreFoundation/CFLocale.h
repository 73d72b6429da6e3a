#pragma once
// Locales of the stand-in: an identifier ("en_US", "de_DE") that the ICU-based
// formatters read. CFLocaleRef itself is declared in CFBase.h.

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFString.h"

CF_EXTERN_C_BEGIN

typedef CFStringRef CFLocaleIdentifier;

CF_EXPORT CFTypeID CFLocaleGetTypeID(void);
// The root locale (identifier "").
CF_EXPORT CFLocaleRef CFLocaleGetSystem(void);
// The user's locale from LC_ALL, LC_MESSAGES or LANG ("de_DE.UTF-8" gives
// "de_DE"); "en_US_POSIX" for C, POSIX or nothing set.
CF_EXPORT CFLocaleRef CFLocaleCopyCurrent(void);
// Canonicalises the identifier ("en-US" becomes "en_US"); NULL for NULL.
CF_EXPORT CFLocaleRef CFLocaleCreate(CFAllocatorRef allocator, CFLocaleIdentifier localeIdentifier);
CF_EXPORT CFLocaleRef CFLocaleCreateCopy(CFAllocatorRef allocator, CFLocaleRef locale);
CF_EXPORT CFLocaleIdentifier CFLocaleGetIdentifier(CFLocaleRef locale);
CF_EXPORT CFLocaleIdentifier CFLocaleCreateCanonicalLocaleIdentifierFromString(CFAllocatorRef allocator,
                                                                               CFStringRef localeIdentifier);
// The Windows locale id (LCID) of an identifier: "en_US" 0x0409; a bare
// language takes its most likely region ("de" 0x0407). 0 when unknown.
CF_EXPORT UInt32 CFLocaleGetWindowsLocaleCodeFromLocaleIdentifier(CFLocaleIdentifier localeIdentifier);
// NULL when the code is unknown.
CF_EXPORT CFLocaleIdentifier CFLocaleCreateLocaleIdentifierFromWindowsLocaleCode(CFAllocatorRef allocator,
                                                                                 UInt32 lcid);

CF_EXTERN_C_END

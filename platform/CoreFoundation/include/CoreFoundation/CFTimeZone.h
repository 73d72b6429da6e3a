#pragma once
// Time zones over the system's tz database (/usr/share/zoneinfo or $TZDIR).
// The system zone is the one libc uses: $TZ, else /etc/localtime.

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFDate.h"
#include "CoreFoundation/CFString.h"

CF_EXTERN_C_BEGIN

CF_EXPORT CFTypeID CFTimeZoneGetTypeID(void);

// The machine's zone, read once and kept until CFTimeZoneResetSystem.
CF_EXPORT CFTimeZoneRef CFTimeZoneCopySystem(void);
CF_EXPORT void CFTimeZoneResetSystem(void);
// The process's default zone: the system zone unless set.
CF_EXPORT CFTimeZoneRef CFTimeZoneCopyDefault(void);
CF_EXPORT void CFTimeZoneSetDefault(CFTimeZoneRef tz);

// A database name ("Europe/Berlin"), "GMT"/"UTC", or "GMT+hh[[:]mm]";
// with tryAbbrev an abbreviation ("CET", "EST") is tried first. NULL when
// nothing matches.
CF_EXPORT CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef allocator, CFStringRef name, Boolean tryAbbrev);
// A fixed zone named "GMT" or "GMT+hhmm"; NULL beyond 18 hours or for a
// fraction of a second.
CF_EXPORT CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT(CFAllocatorRef allocator, CFTimeInterval ti);

CF_EXPORT CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz);
CF_EXPORT CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at);
CF_EXPORT CFStringRef CFTimeZoneCopyAbbreviation(CFTimeZoneRef tz, CFAbsoluteTime at);
CF_EXPORT Boolean CFTimeZoneIsDaylightSavingTime(CFTimeZoneRef tz, CFAbsoluteTime at);
// Seconds that daylight-saving time adds at that moment (0 outside it).
CF_EXPORT CFTimeInterval CFTimeZoneGetDaylightSavingTimeOffset(CFTimeZoneRef tz, CFAbsoluteTime at);
// The next moment after at when the offset or daylight-saving state
// changes; 0 when the zone has no further change.
CF_EXPORT CFAbsoluteTime CFTimeZoneGetNextDaylightSavingTimeTransition(CFTimeZoneRef tz, CFAbsoluteTime at);

CF_EXTERN_C_END

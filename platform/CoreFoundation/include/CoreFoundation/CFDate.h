#pragma once
// Absolute time (seconds since 2001-01-01 00:00:00 GMT), date objects and the
// Gregorian calendar conversions of our CoreFoundation stand-in.

#include "CoreFoundation/CFBase.h"

CF_EXTERN_C_BEGIN

typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;

// Seconds from 1970-01-01 and from 1904-01-01 to 2001-01-01, both GMT.
CF_EXPORT const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;  // 978307200
CF_EXPORT const CFTimeInterval kCFAbsoluteTimeIntervalSince1904;  // 3061152000

CF_EXPORT CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

typedef const struct __CFDate* CFDateRef;
typedef const struct __CFTimeZone* CFTimeZoneRef;

CF_EXPORT CFTypeID CFDateGetTypeID(void);
// NULL only when memory runs out.
CF_EXPORT CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
CF_EXPORT CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate);
// theDate minus otherDate, in seconds.
CF_EXPORT CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef theDate, CFDateRef otherDate);
CF_EXPORT CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void* context);

typedef struct {
    SInt32 year;
    SInt8 month;    // 1 to 12
    SInt8 day;      // 1 to 31
    SInt8 hour;     // 0 to 23
    SInt8 minute;   // 0 to 59
    double second;  // 0 to < 60
} CFGregorianDate;

typedef struct {
    SInt32 years;
    SInt32 months;
    SInt32 days;
    SInt32 hours;
    SInt32 minutes;
    double seconds;
} CFGregorianUnits;

typedef CFOptionFlags CFGregorianUnitFlags;
enum {
    kCFGregorianUnitsYears = (1UL << 0),
    kCFGregorianUnitsMonths = (1UL << 1),
    kCFGregorianUnitsDays = (1UL << 2),
    kCFGregorianUnitsHours = (1UL << 3),
    kCFGregorianUnitsMinutes = (1UL << 4),
    kCFGregorianUnitsSeconds = (1UL << 5),
    kCFGregorianAllUnits = 0x00FFFFFF
};

// Whether the fields named by unitFlags are in range (the day against the
// month's length in that year).
CF_EXPORT Boolean CFGregorianDateIsValid(CFGregorianDate gdate, CFOptionFlags unitFlags);
// The wall-clock date in tz (NULL: GMT) as absolute time. Out-of-range
// fields carry over (month 13 is January of the next year). A wall-clock time
// that occurs twice gives the first; one skipped by a clock change is read
// with the offset in force before the change.
CF_EXPORT CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz);
CF_EXPORT CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz);
// Years, months and days move the date on the wall clock of tz (keeping its
// time of day; a day the month lacks becomes the month's last); hours,
// minutes and seconds then add elapsed time.
CF_EXPORT CFAbsoluteTime CFAbsoluteTimeAddGregorianUnits(CFAbsoluteTime at, CFTimeZoneRef tz, CFGregorianUnits units);
// 1 (Monday) to 7 (Sunday).
CF_EXPORT SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef tz);
// 1 to 366.
CF_EXPORT SInt32 CFAbsoluteTimeGetDayOfYear(CFAbsoluteTime at, CFTimeZoneRef tz);

CF_EXTERN_C_END

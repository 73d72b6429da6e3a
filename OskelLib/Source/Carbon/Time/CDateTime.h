#pragma once
// A date and time as seconds since 1904-01-01 00:00:00 on the local wall
// clock (the classic Mac long-date form of file-catalogue dates), with the
// conversions to calendar parts, CoreFoundation dates and localised text.
//
// The count is local time: CoreFoundation absolute time (GMT) becomes the
// count by adding the default zone's offset at that moment, and back again by
// removing it. 0 means "not set".

#include <atomic>
#include <cstdint>

#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFDate.h"
#include "CoreFoundation/CFDateFormatter.h"
#include "CoreFoundation/CFTimeZone.h"

#ifndef TZ_HAVE_UTCDATETIME
#define TZ_HAVE_UTCDATETIME 1
// The Mac's 8-byte file-catalogue date: seconds since 1904 in two parts,
// then a 1/65536-second fraction, packed on 2-byte boundaries.
#pragma pack(push, 2)
struct UTCDateTime {
    UInt16 highSeconds;
    UInt32 lowSeconds;
    UInt16 fraction;
};
#pragma pack(pop)
static_assert(sizeof(UTCDateTime) == 8, "UTCDateTime is the Mac's 8-byte record");
#endif

class CDateTime {
public:
    CDateTime();
    CDateTime(unsigned int seconds);
    CDateTime(unsigned long long seconds);
    CDateTime(const CDateTime& other);
    // High seconds times 2^32 plus low seconds; the fraction is dropped.
    CDateTime(UTCDateTime utc);
    // The wall-clock date in the default time zone. Out-of-range fields carry
    // over (month 13 is January of the next year).
    CDateTime(int year, int month, int day, int hour, int minute, int second);
    // From a CoreFoundation date (null gives 0) or absolute time.
    CDateTime(CFDateRef date);
    CDateTime(double absoluteTime);

    // Sets the date to now and returns it.
    CDateTime GetTimeNow();
    bool IsValid() const { return mSeconds != 0; }

    bool operator<(const CDateTime& other) const { return mSeconds < other.mSeconds; }
    bool operator>(const CDateTime& other) const { return mSeconds > other.mSeconds; }
    bool operator>=(const CDateTime& other) const { return mSeconds >= other.mSeconds; }
    bool operator<=(const CDateTime& other) const { return mSeconds <= other.mSeconds; }
    bool operator==(const CDateTime& other) const { return mSeconds == other.mSeconds; }
    bool operator!=(const CDateTime& other) const { return mSeconds != other.mSeconds; }
    // Sum or difference of the counts (unsigned: a negative difference wraps).
    CDateTime operator+(const CDateTime& other) const;
    CDateTime operator-(const CDateTime& other) const;
    CDateTime& operator=(const CDateTime& other);

    CFAbsoluteTime GetCFAbsoluteTime() const;
    // Calendar parts in the default time zone; seconds truncated.
    short GetYear() const;
    short GetMonth() const;
    short GetDay() const;
    short GetHour() const;
    short GetMinute() const;
    short GetSecond() const;
    // 1 (Monday) to 7 (Sunday).
    short GetDayOfWeek() const;
    // The count; with adjust true, minus the default zone's offset from GMT at
    // that moment (seconds since 1904 GMT).
    unsigned long long GetTimeInSeconds(bool adjustToGMT) const;
    unsigned int GetTimeInDays() const { return static_cast<unsigned int>(mSeconds / 86400); }
    UTCDateTime GetTimeAsUTC() const;
    // A new date for this moment; the caller releases it.
    CFDateRef CopyCFDate() const;
    // The date and/or the time in the locale's styles, joined by one space;
    // empty when neither is asked for.
    CString GetTimeAsString(bool showDate, bool showTime, CFDateFormatterStyle dateStyle,
                            CFDateFormatterStyle timeStyle, CString locale) const;

    // The default time zone, copied from CFTimeZoneCopyDefault by the first
    // constructor or arithmetic operator that runs; never refreshed.
    static std::atomic<CFTimeZoneRef> mTimeZone;
    static std::atomic<bool> mTimeZoneSet;
    static CFTimeZoneRef GetTimeZone();

private:
    static unsigned long long CountFromAbsolute(CFAbsoluteTime at);
    CFGregorianDate GetGregorianDate() const;

    unsigned long long mSeconds;
};

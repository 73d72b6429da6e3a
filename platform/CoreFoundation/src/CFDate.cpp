#include "CoreFoundation/CFDate.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "CFTimeZoneInternal.h"
#include "CoreFoundation/CFRuntime.h"

const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
const CFTimeInterval kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

struct __CFDate {
    CFRuntimeBase base;
    CFAbsoluteTime at;
};

namespace {

Boolean DateEqual(CFTypeRef a, CFTypeRef b) {
    return static_cast<const __CFDate*>(a)->at == static_cast<const __CFDate*>(b)->at;
}

CFHashCode DateHash(CFTypeRef cf) {
    double at = static_cast<const __CFDate*>(cf)->at;
    return static_cast<CFHashCode>(static_cast<std::int64_t>(at));
}

const CFRuntimeClass kDateClass = {"CFDate", nullptr, DateEqual, DateHash, nullptr};

}  // namespace

CFTypeID CFDateGetTypeID(void) {
    static const CFTypeID id = _CFRuntimeRegisterClass(&kDateClass);
    return id;
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
    using namespace std::chrono;
    const double sinceEpoch = duration<double>(system_clock::now().time_since_epoch()).count();
    return sinceEpoch - kCFAbsoluteTimeIntervalSince1970;
}

CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at) {
    auto* date = static_cast<__CFDate*>(const_cast<void*>(
        _CFRuntimeCreateInstance(allocator, CFDateGetTypeID(), sizeof(__CFDate) - sizeof(CFRuntimeBase))));
    if (!date) return nullptr;
    date->at = at;
    return date;
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate) { return theDate ? theDate->at : 0.0; }

CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef theDate, CFDateRef otherDate) {
    return CFDateGetAbsoluteTime(theDate) - CFDateGetAbsoluteTime(otherDate);
}

CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void*) {
    const double a = CFDateGetAbsoluteTime(theDate), b = CFDateGetAbsoluteTime(otherDate);
    return a < b ? kCFCompareLessThan : a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

// ---- Gregorian calendar ------------------------------------------------------

namespace {

// Splits an absolute time into wall-clock parts of tz.
struct Civil {
    std::int64_t year;
    int month, day, hour, minute;
    double second;
    std::int64_t days;  // since 1970-01-01 on the wall clock
};

Civil ToCivil(CFAbsoluteTime at, CFTimeZoneRef tz) {
    const std::int64_t whole = cftz::UnixSeconds(at);
    double frac = std::isfinite(at) ? at - std::floor(at) : 0.0;
    const std::int64_t local = whole + cftz::ZoneOf(tz).At(whole).utoff;
    Civil c;
    c.days = cftz::FloorDiv(local, 86400);
    std::int64_t rem = local - c.days * 86400;
    cftz::CivilFromDays(c.days, c.year, c.month, c.day);
    c.hour = static_cast<int>(rem / 3600);
    c.minute = static_cast<int>(rem % 3600 / 60);
    c.second = static_cast<double>(rem % 60) + frac;
    return c;
}

// Wall-clock fields (any range) of tz to absolute time.
CFAbsoluteTime FromCivil(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                         std::int64_t minute, double second, CFTimeZoneRef tz) {
    year += cftz::FloorDiv(month - 1, 12);
    month = month - 1 - cftz::FloorDiv(month - 1, 12) * 12 + 1;
    const double wholeSecond = std::isfinite(second) ? std::floor(second) : 0.0;
    const double frac = std::isfinite(second) ? second - wholeSecond : 0.0;
    const std::int64_t days = cftz::DaysFromCivil(year, static_cast<int>(month), 1) + (day - 1);
    const std::int64_t local =
        days * 86400 + hour * 3600 + minute * 60 + static_cast<std::int64_t>(wholeSecond);
    const std::int64_t utc = cftz::ZoneOf(tz).LocalToUTC(local);
    return static_cast<double>(utc - cftz::kUnixToAbsolute) + frac;
}

}  // namespace

Boolean CFGregorianDateIsValid(CFGregorianDate gdate, CFOptionFlags unitFlags) {
    if ((unitFlags & kCFGregorianUnitsMonths) && (gdate.month < 1 || gdate.month > 12)) return false;
    if (unitFlags & kCFGregorianUnitsDays) {
        if (gdate.day < 1) return false;
        const int month = gdate.month >= 1 && gdate.month <= 12 ? gdate.month : 1;
        if (gdate.day > cftz::DaysInMonth(gdate.year, month)) return false;
    }
    if ((unitFlags & kCFGregorianUnitsHours) && (gdate.hour < 0 || gdate.hour > 23)) return false;
    if ((unitFlags & kCFGregorianUnitsMinutes) && (gdate.minute < 0 || gdate.minute > 59)) return false;
    if ((unitFlags & kCFGregorianUnitsSeconds) && !(gdate.second >= 0.0 && gdate.second < 60.0)) return false;
    return true;
}

CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate g, CFTimeZoneRef tz) {
    return FromCivil(g.year, g.month, g.day, g.hour, g.minute, g.second, tz);
}

CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz) {
    const Civil c = ToCivil(at, tz);
    CFGregorianDate g;
    g.year = static_cast<SInt32>(std::clamp<std::int64_t>(c.year, INT32_MIN, INT32_MAX));
    g.month = static_cast<SInt8>(c.month);
    g.day = static_cast<SInt8>(c.day);
    g.hour = static_cast<SInt8>(c.hour);
    g.minute = static_cast<SInt8>(c.minute);
    g.second = c.second;
    return g;
}

CFAbsoluteTime CFAbsoluteTimeAddGregorianUnits(CFAbsoluteTime at, CFTimeZoneRef tz, CFGregorianUnits units) {
    const Civil c = ToCivil(at, tz);
    std::int64_t months = c.year * 12 + (c.month - 1) + std::int64_t(units.years) * 12 + units.months;
    const std::int64_t year = cftz::FloorDiv(months, 12);
    const int month = static_cast<int>(months - year * 12 + 1);
    const int day = std::min(c.day, cftz::DaysInMonth(year, month));
    // Calendar units keep the wall-clock time; clock units are elapsed time.
    CFAbsoluteTime moved = FromCivil(year, month, std::int64_t(day) + units.days, c.hour, c.minute, c.second, tz);
    return moved + 3600.0 * units.hours + 60.0 * units.minutes + units.seconds;
}

SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef tz) {
    const Civil c = ToCivil(at, tz);
    // 1970-01-01 was a Thursday (4).
    return static_cast<SInt32>((c.days % 7 + 7 + 3) % 7 + 1);
}

SInt32 CFAbsoluteTimeGetDayOfYear(CFAbsoluteTime at, CFTimeZoneRef tz) {
    const Civil c = ToCivil(at, tz);
    return static_cast<SInt32>(c.days - cftz::DaysFromCivil(c.year, 1, 1) + 1);
}

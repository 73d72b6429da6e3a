#include "Carbon/Time/CDateTime.h"

#include <cmath>

#include "CoreFoundation/CFLocale.h"

std::atomic<CFTimeZoneRef> CDateTime::mTimeZone{nullptr};
std::atomic<bool> CDateTime::mTimeZoneSet{false};

namespace {

// Seconds from 1904-01-01 to 2001-01-01.
constexpr double kSince1904 = 3061152000.0;

}  // namespace

CFTimeZoneRef CDateTime::GetTimeZone() {
    if (!mTimeZoneSet.load(std::memory_order_acquire)) {
        // Racing first callers may both fetch; one copy wins, the other goes.
        CFTimeZoneRef zone = CFTimeZoneCopyDefault();
        CFTimeZoneRef expected = nullptr;
        if (!mTimeZone.compare_exchange_strong(expected, zone) && zone) CFRelease(zone);
        mTimeZoneSet.store(true, std::memory_order_release);
    }
    return mTimeZone.load(std::memory_order_acquire);
}

// Absolute time to the local count. Dates before 1904 have no count and
// come out as 0 (not set), as do non-finite times.
unsigned long long CDateTime::CountFromAbsolute(CFAbsoluteTime at) {
    if (!std::isfinite(at)) return 0;
    const double local = std::floor(at) + CFTimeZoneGetSecondsFromGMT(GetTimeZone(), at) + kSince1904;
    if (local <= 0.0) return 0;
    if (local >= 18446744073709549568.0) return ~0ULL;
    return static_cast<unsigned long long>(local);
}

CDateTime::CDateTime() : mSeconds(0) {}
CDateTime::CDateTime(unsigned int seconds) : mSeconds(seconds) {}
CDateTime::CDateTime(unsigned long long seconds) : mSeconds(seconds) {}
CDateTime::CDateTime(const CDateTime& other) : mSeconds(other.mSeconds) {}

CDateTime::CDateTime(UTCDateTime utc)
    : mSeconds((static_cast<unsigned long long>(utc.highSeconds) << 32) + utc.lowSeconds) {}

CDateTime::CDateTime(int year, int month, int day, int hour, int minute, int second) : mSeconds(0) {
    // The calendar record's fields are 8-bit; carry what lies beyond the month
    // into the seconds (a double) so large values cannot wrap.
    const long long months = static_cast<long long>(month) - 1;
    const long long yearCarry = months >= 0 ? months / 12 : -((11 - months) / 12);
    CFGregorianDate date;
    date.year = static_cast<SInt32>(year + yearCarry);
    date.month = static_cast<SInt8>(months - yearCarry * 12 + 1);
    date.day = 1;
    date.hour = 0;
    date.minute = 0;
    date.second = (static_cast<double>(day) - 1) * 86400.0 + static_cast<double>(hour) * 3600.0 +
                  static_cast<double>(minute) * 60.0 + static_cast<double>(second);
    mSeconds = CountFromAbsolute(CFGregorianDateGetAbsoluteTime(date, GetTimeZone()));
}

CDateTime::CDateTime(CFDateRef date) : mSeconds(date ? CountFromAbsolute(CFDateGetAbsoluteTime(date)) : 0) {}

CDateTime::CDateTime(double absoluteTime) : mSeconds(CountFromAbsolute(absoluteTime)) {}

CDateTime CDateTime::GetTimeNow() {
    mSeconds = CountFromAbsolute(CFAbsoluteTimeGetCurrent());
    return *this;
}

CDateTime CDateTime::operator+(const CDateTime& other) const {
    GetTimeZone();
    return CDateTime(mSeconds + other.mSeconds);
}

CDateTime CDateTime::operator-(const CDateTime& other) const {
    GetTimeZone();
    return CDateTime(mSeconds - other.mSeconds);
}

CDateTime& CDateTime::operator=(const CDateTime& other) {
    mSeconds = other.mSeconds;
    return *this;
}

CFAbsoluteTime CDateTime::GetCFAbsoluteTime() const {
    // The count read as a GMT calendar date gives the wall-clock fields; the
    // zone turns them back into the moment (the first one when the clock was
    // set back, as for every other wall-clock conversion here).
    const double local = static_cast<double>(mSeconds) - kSince1904;
    const CFGregorianDate wall = CFAbsoluteTimeGetGregorianDate(local, nullptr);
    return CFGregorianDateGetAbsoluteTime(wall, GetTimeZone());
}

CFGregorianDate CDateTime::GetGregorianDate() const {
    return CFAbsoluteTimeGetGregorianDate(GetCFAbsoluteTime(), GetTimeZone());
}

short CDateTime::GetYear() const { return static_cast<short>(GetGregorianDate().year); }
short CDateTime::GetMonth() const { return GetGregorianDate().month; }
short CDateTime::GetDay() const { return GetGregorianDate().day; }
short CDateTime::GetHour() const { return GetGregorianDate().hour; }
short CDateTime::GetMinute() const { return GetGregorianDate().minute; }
short CDateTime::GetSecond() const { return static_cast<short>(GetGregorianDate().second); }

short CDateTime::GetDayOfWeek() const {
    return static_cast<short>(CFAbsoluteTimeGetDayOfWeek(GetCFAbsoluteTime(), GetTimeZone()));
}

unsigned long long CDateTime::GetTimeInSeconds(bool adjustToGMT) const {
    CFTimeZoneRef zone = GetTimeZone();
    if (!adjustToGMT || !zone) return mSeconds;
    const auto offset = static_cast<long long>(CFTimeZoneGetSecondsFromGMT(zone, GetCFAbsoluteTime()));
    return mSeconds - static_cast<unsigned long long>(offset);
}

UTCDateTime CDateTime::GetTimeAsUTC() const {
    UTCDateTime utc;
    utc.highSeconds = static_cast<UInt16>((mSeconds >> 32) & 0xFFFF);
    utc.lowSeconds = static_cast<UInt32>(mSeconds & 0xFFFFFFFFULL);
    utc.fraction = 0;
    return utc;
}

CFDateRef CDateTime::CopyCFDate() const { return CFDateCreate(nullptr, GetCFAbsoluteTime()); }

CString CDateTime::GetTimeAsString(bool showDate, bool showTime, CFDateFormatterStyle dateStyle,
                                   CFDateFormatterStyle timeStyle, CString locale) const {
    CString result;
    if (!showDate && !showTime) return result;
    CFDateRef date = CopyCFDate();
    CFLocaleRef cfLocale = CFLocaleCreate(nullptr, locale.GetCFString());
    auto format = [&](CFDateFormatterStyle ds, CFDateFormatterStyle ts) {
        CString text;
        CFDateFormatterRef formatter = CFDateFormatterCreate(nullptr, cfLocale, ds, ts);
        if (!formatter) return text;
        // Format in the zone the counts are kept in.
        if (CFTimeZoneRef zone = GetTimeZone()) CFDateFormatterSetProperty(formatter, kCFDateFormatterTimeZone, zone);
        if (CFStringRef s = CFDateFormatterCreateStringWithDate(nullptr, formatter, date)) text = CString(s, true);
        CFRelease(formatter);
        return text;
    };
    if (showDate) {
        result = format(dateStyle, kCFDateFormatterNoStyle);
        if (showTime) result += CString(" ");
    }
    if (showTime) result += format(kCFDateFormatterNoStyle, timeStyle);
    if (cfLocale) CFRelease(cfLocale);
    if (date) CFRelease(date);
    return result;
}

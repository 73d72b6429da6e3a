#pragma once
// Time-zone rules read from the system's tz database (TZif files under
// /usr/share/zoneinfo, or $TZDIR) and POSIX TZ strings, so that our dates
// agree with libc and with every other program on the machine. Times here are
// whole seconds since 1970-01-01 UTC; offsets are seconds east of GMT.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cftz {

struct Period {
    std::int32_t utoff = 0;
    bool isdst = false;
    std::string abbrev;
};

// A POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3".
struct PosixRule {
    struct Date {
        char kind = 'M';  // 'J' (1..365, no Feb 29), 'N' (0..365), 'M' (month.week.day)
        int n = 0, month = 0, week = 0, weekday = 0;
    };
    std::string stdName, dstName;
    std::int32_t stdOff = 0;  // east of GMT
    std::int32_t dstOff = 0;
    bool hasDst = false;
    Date start, end;
    std::int32_t startTime = 7200, endTime = 7200;  // local wall clock, may exceed a day

    static std::optional<PosixRule> Parse(std::string_view text);
    Period At(std::int64_t t) const;
    // DST start and end instants (UTC) of one calendar year.
    void YearTransitions(std::int64_t year, std::int64_t& dstStart, std::int64_t& dstEnd) const;
};

class Zone {
public:
    // Null when the bytes are not a well-formed TZif file.
    static std::shared_ptr<const Zone> FromTZif(std::string_view bytes);
    static std::shared_ptr<const Zone> FromPosix(std::string_view text);
    static std::shared_ptr<const Zone> Fixed(std::int32_t utoff, std::string abbrev);

    Period At(std::int64_t t) const;
    // The instant a local wall-clock time stands for. A repeated local time
    // gives its first occurrence; a skipped one is read with the offset in
    // force before the change (so 02:30 on a spring-forward night is 03:30).
    std::int64_t LocalToUTC(std::int64_t local) const;
    // The first instant after t at which the offset or the DST flag changes.
    std::optional<std::int64_t> NextTransition(std::int64_t t) const;
    // Seconds added by DST at t (0 in standard time).
    std::int32_t DaylightSavingOffset(std::int64_t t) const;

    const std::string& RawData() const { return mRaw; }

private:
    Period TablePeriodAt(std::int64_t t, std::size_t& index) const;
    std::int32_t StandardOffsetAt(std::int64_t t) const;

    std::vector<std::int64_t> mTimes;     // transition instants, ascending
    std::vector<std::uint8_t> mTypeOf;    // period index of each transition
    std::vector<Period> mTypes;
    std::optional<PosixRule> mFooter;     // rule after the last transition
    std::string mRaw;                     // the file as read (TZif), else empty
};

// The tz database folder: $TZDIR when set, else /usr/share/zoneinfo.
std::string DatabaseDir();
// A name we may look up in the database: relative, no "..", sane characters.
bool IsSafeZoneName(std::string_view name);
// Loads a zone by database name; null when unknown or unreadable.
std::shared_ptr<const Zone> LoadNamed(std::string_view name);
// The machine's zone as libc sees it: $TZ (a database name, ":name", an
// absolute file or a POSIX rule), else /etc/localtime (named after its link
// target or /etc/timezone), else GMT. Never null.
std::shared_ptr<const Zone> LoadSystem(std::string& nameOut);

// Proleptic Gregorian calendar helpers.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day);
bool IsLeapYear(std::int64_t year);
int DaysInMonth(std::int64_t year, int month);

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace cftz

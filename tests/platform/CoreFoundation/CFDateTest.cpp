#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CoreFoundation/CFDate.h"
#include "CoreFoundation/CFDateFormatter.h"
#include "CoreFoundation/CFLocale.h"
#include "CoreFoundation/CFTimeZone.h"
#include "platform/CoreFoundation/ZoneInfoOracle.h"

namespace {

constexpr std::int64_t kUnixToAbsolute = 978307200;

std::string Utf8(CFStringRef s) {
    if (!s) return "<null>";
    char buf[512];
    return CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8) ? std::string(buf) : "<bad>";
}

CFTimeZoneRef Zone(const char* name) {
    CFStringRef n = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
    CFTimeZoneRef tz = CFTimeZoneCreateWithName(nullptr, n, false);
    CFRelease(n);
    return tz;
}

// Restores an environment variable and the cached system zone.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : mName(name) {
        const char* v = std::getenv(name);
        mHad = v != nullptr;
        if (v) mValue = v;
    }
    ~EnvGuard() {
        if (mHad) setenv(mName.c_str(), mValue.c_str(), 1);
        else unsetenv(mName.c_str());
        tzset();
        CFTimeZoneResetSystem();
    }

private:
    std::string mName, mValue;
    bool mHad = false;
};

// Zones with the awkward cases: southern DST, half-hour and 45-minute
// offsets, abolished DST, a skipped calendar day, two-hour DST, negative
// DST, no DST at all.
const char* const kZones[] = {"Europe/Berlin",  "America/New_York", "Australia/Sydney", "Asia/Kolkata",
                              "Pacific/Chatham", "America/Sao_Paulo", "Pacific/Apia",     "Antarctica/Troll",
                              "Europe/Dublin",  "Africa/Casablanca", "Australia/Lord_Howe", "Etc/GMT-14"};

}  // namespace

TEST(CFDateTest, DatesHoldAbsoluteTimeAndCompare) {
    CFDateRef a = CFDateCreate(nullptr, 100.5);
    CFDateRef b = CFDateCreate(nullptr, 100.5);
    CFDateRef c = CFDateCreate(nullptr, -3.0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(CFGetTypeID(a), CFDateGetTypeID());
    EXPECT_EQ(CFDateGetAbsoluteTime(a), 100.5);
    EXPECT_TRUE(CFEqual(a, b));
    EXPECT_EQ(CFHash(a), CFHash(b));
    EXPECT_FALSE(CFEqual(a, c));
    EXPECT_EQ(CFDateCompare(a, c, nullptr), kCFCompareGreaterThan);
    EXPECT_EQ(CFDateCompare(c, a, nullptr), kCFCompareLessThan);
    EXPECT_EQ(CFDateCompare(a, b, nullptr), kCFCompareEqualTo);
    EXPECT_EQ(CFDateGetTimeIntervalSinceDate(a, c), 103.5);
    CFRelease(a);
    CFRelease(b);
    CFRelease(c);
}

TEST(CFDateTest, CurrentTimeMatchesTheSystemClock) {
    const double now = CFAbsoluteTimeGetCurrent();
    const double unixNow = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(now + kCFAbsoluteTimeIntervalSince1970, unixNow, 2.0);
    EXPECT_EQ(kCFAbsoluteTimeIntervalSince1970, 978307200.0);
    EXPECT_EQ(kCFAbsoluteTimeIntervalSince1904, 3061152000.0);
}

TEST(CFDateTest, GregorianDatesInGMT) {
    CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(0.0, nullptr);
    EXPECT_EQ(g.year, 2001);
    EXPECT_EQ(g.month, 1);
    EXPECT_EQ(g.day, 1);
    EXPECT_EQ(g.hour, 0);
    EXPECT_EQ(CFAbsoluteTimeGetDayOfWeek(0.0, nullptr), 1);  // a Monday
    EXPECT_EQ(CFAbsoluteTimeGetDayOfYear(0.0, nullptr), 1);

    // Half a second before the epoch is still 2000, with the fraction kept.
    g = CFAbsoluteTimeGetGregorianDate(-0.5, nullptr);
    EXPECT_EQ(g.year, 2000);
    EXPECT_EQ(g.month, 12);
    EXPECT_EQ(g.day, 31);
    EXPECT_EQ(g.hour, 23);
    EXPECT_EQ(g.minute, 59);
    EXPECT_DOUBLE_EQ(g.second, 59.5);
    EXPECT_EQ(CFAbsoluteTimeGetDayOfWeek(-0.5, nullptr), 7);
    EXPECT_EQ(CFAbsoluteTimeGetDayOfYear(-0.5, nullptr), 366);  // 2000 was a leap year
    EXPECT_DOUBLE_EQ(CFGregorianDateGetAbsoluteTime(g, nullptr), -0.5);

    // Out-of-range fields carry over.
    CFGregorianDate over = {2014, 13, 1, 0, 0, 0.0};
    CFGregorianDate jan = {2015, 1, 1, 0, 0, 0.0};
    EXPECT_EQ(CFGregorianDateGetAbsoluteTime(over, nullptr), CFGregorianDateGetAbsoluteTime(jan, nullptr));
    CFGregorianDate feb30 = {2023, 2, 30, 0, 0, 0.0};
    CFGregorianDate mar2 = {2023, 3, 2, 0, 0, 0.0};
    EXPECT_EQ(CFGregorianDateGetAbsoluteTime(feb30, nullptr), CFGregorianDateGetAbsoluteTime(mar2, nullptr));
}

TEST(CFDateTest, GregorianDateValidity) {
    struct Case {
        CFGregorianDate date;
        bool valid;
    } cases[] = {
        {{2024, 2, 29, 0, 0, 0.0}, true},   {{2023, 2, 29, 0, 0, 0.0}, false}, {{1900, 2, 29, 0, 0, 0.0}, false},
        {{2000, 2, 29, 0, 0, 0.0}, true},   {{2024, 13, 1, 0, 0, 0.0}, false}, {{2024, 4, 31, 0, 0, 0.0}, false},
        {{2024, 1, 1, 24, 0, 0.0}, false},  {{2024, 1, 1, 23, 60, 0.0}, false}, {{2024, 1, 1, 0, 0, 60.0}, false},
        {{2024, 1, 0, 0, 0, 0.0}, false},   {{2024, 12, 31, 23, 59, 59.9}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFGregorianDateIsValid(c.date, kCFGregorianAllUnits), c.valid)
            << c.date.year << "-" << int(c.date.month) << "-" << int(c.date.day) << " " << int(c.date.hour) << ":"
            << int(c.date.minute) << ":" << c.date.second;
    // Only the named units are checked.
    EXPECT_TRUE(CFGregorianDateIsValid({2024, 13, 1, 0, 0, 0.0}, kCFGregorianUnitsDays | kCFGregorianUnitsHours));
}

TEST(CFDateTest, AddingGregorianUnits) {
    CFTimeZoneRef berlin = Zone("Europe/Berlin");
    ASSERT_TRUE(berlin);
    // 2024-01-31 12:00 Berlin plus one month is the end of February.
    const CFAbsoluteTime jan31 = CFGregorianDateGetAbsoluteTime({2024, 1, 31, 12, 0, 0.0}, berlin);
    CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(
        CFAbsoluteTimeAddGregorianUnits(jan31, berlin, {0, 1, 0, 0, 0, 0.0}), berlin);
    EXPECT_EQ(g.month, 2);
    EXPECT_EQ(g.day, 29);
    EXPECT_EQ(g.hour, 12);
    // A calendar day across the spring change keeps the wall clock; 24 hours do not.
    const CFAbsoluteTime mar30 = CFGregorianDateGetAbsoluteTime({2024, 3, 30, 12, 0, 0.0}, berlin);
    g = CFAbsoluteTimeGetGregorianDate(CFAbsoluteTimeAddGregorianUnits(mar30, berlin, {0, 0, 1, 0, 0, 0.0}), berlin);
    EXPECT_EQ(g.day, 31);
    EXPECT_EQ(g.hour, 12);
    g = CFAbsoluteTimeGetGregorianDate(CFAbsoluteTimeAddGregorianUnits(mar30, berlin, {0, 0, 0, 24, 0, 0.0}), berlin);
    EXPECT_EQ(g.day, 31);
    EXPECT_EQ(g.hour, 13);
    CFRelease(berlin);
}

// Offsets, DST flags and calendar fields of a grid of instants from 1900 to
// 2100 plus the moments either side of every change we report, against
// Python's zoneinfo.
TEST(CFTimeZoneTest, LocalTimesAgreeWithPythonZoneinfo) {
    for (const char* name : kZones) {
        SCOPED_TRACE(name);
        CFTimeZoneRef tz = Zone(name);
        ASSERT_TRUE(tz);
        EXPECT_EQ(Utf8(CFTimeZoneGetName(tz)), name);

        std::vector<std::int64_t> times;
        const std::int64_t from = -2208988800LL, to = 4102444800LL;  // 1900 .. 2100
        for (std::int64_t t = from; t < to; t += 9 * 86400 + 3637) times.push_back(t);
        std::vector<std::int64_t> transitions;
        double at = static_cast<double>(from - kUnixToAbsolute);
        for (int n = 0; n < 600; ++n) {
            const double next = CFTimeZoneGetNextDaylightSavingTimeTransition(tz, at);
            if (next == 0.0 || next <= at || next > static_cast<double>(to - kUnixToAbsolute)) break;
            const auto u = static_cast<std::int64_t>(next) + kUnixToAbsolute;
            transitions.push_back(u);
            for (std::int64_t d : {-3601LL, -1LL, 0LL, 1LL, 3600LL}) times.push_back(u + d);
            at = next;
        }
        const auto expected = zoneinfo_oracle::LocalAt(name, times);
        ASSERT_EQ(expected.size(), times.size()) << "python3 zoneinfo did not answer";

        int failures = 0;
        for (std::size_t i = 0; i < times.size() && failures < 5; ++i) {
            const double abs = static_cast<double>(times[i] - kUnixToAbsolute);
            const auto& e = expected[i];
            const CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(abs, tz);
            const bool ok = CFTimeZoneGetSecondsFromGMT(tz, abs) == e.utoff &&
                            bool(CFTimeZoneIsDaylightSavingTime(tz, abs)) == e.dst && g.year == e.year &&
                            g.month == e.month && g.day == e.day && g.hour == e.hour && g.minute == e.minute &&
                            g.second == e.second;
            if (!ok) {
                ++failures;
                ADD_FAILURE() << "unix " << times[i] << ": python " << e.utoff << " dst " << e.dst << " " << e.year
                              << "-" << e.month << "-" << e.day << " " << e.hour << ":" << e.minute << ":"
                              << e.second << "; ours " << CFTimeZoneGetSecondsFromGMT(tz, abs) << " dst "
                              << int(CFTimeZoneIsDaylightSavingTime(tz, abs)) << " " << g.year << "-"
                              << int(g.month) << "-" << int(g.day) << " " << int(g.hour) << ":" << int(g.minute)
                              << ":" << g.second;
            }
        }
        // Every reported transition really changes the offset or the DST flag.
        for (std::size_t k = 0; k < transitions.size(); ++k) {
            const double before = static_cast<double>(transitions[k] - 1 - kUnixToAbsolute);
            const double after = static_cast<double>(transitions[k] - kUnixToAbsolute);
            EXPECT_TRUE(CFTimeZoneGetSecondsFromGMT(tz, before) != CFTimeZoneGetSecondsFromGMT(tz, after) ||
                        CFTimeZoneIsDaylightSavingTime(tz, before) != CFTimeZoneIsDaylightSavingTime(tz, after))
                << "no change at unix " << transitions[k];
        }
        CFRelease(tz);
    }
}

// Wall-clock times around each change from 1970 to 2060 (past the end of
// the files' tables, where the zone's rule takes over) to absolute time, against Python's fold=0 reading: the first of a
// repeated hour, and a skipped time read with the offset before the change.
TEST(CFTimeZoneTest, WallClockTimesAgreeWithPythonAcrossChanges) {
    for (const char* name : kZones) {
        SCOPED_TRACE(name);
        CFTimeZoneRef tz = Zone(name);
        ASSERT_TRUE(tz);
        std::vector<zoneinfo_oracle::Wall> walls;
        double at = CFGregorianDateGetAbsoluteTime({1970, 1, 1, 0, 0, 0.0}, nullptr);
        const double end = CFGregorianDateGetAbsoluteTime({2060, 1, 1, 0, 0, 0.0}, nullptr);
        for (int n = 0; n < 400; ++n) {
            const double next = CFTimeZoneGetNextDaylightSavingTimeTransition(tz, at);
            if (next == 0.0 || next > end) break;
            at = next;
            // Wall clock just before the change, in quarter hours over four hours.
            const double wallStart = next + CFTimeZoneGetSecondsFromGMT(tz, next - 1) - 7200;
            for (int q = 0; q <= 16; ++q) {
                const CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(wallStart + q * 900, nullptr);
                walls.push_back({g.year, g.month, g.day, g.hour, g.minute, static_cast<int>(g.second)});
            }
        }
        walls.push_back({2011, 12, 30, 12, 0, 0});  // the day Samoa skipped
        walls.push_back({1985, 6, 15, 3, 4, 5});
        const auto expected = zoneinfo_oracle::InstantsOf(name, walls);
        ASSERT_EQ(expected.size(), walls.size()) << "python3 zoneinfo did not answer";
        int failures = 0;
        for (std::size_t i = 0; i < walls.size() && failures < 5; ++i) {
            const auto& w = walls[i];
            CFGregorianDate g = {w.year, SInt8(w.month), SInt8(w.day), SInt8(w.hour), SInt8(w.minute),
                                 double(w.second)};
            const double ours = CFGregorianDateGetAbsoluteTime(g, tz);
            if (ours != static_cast<double>(expected[i] - kUnixToAbsolute)) {
                ++failures;
                ADD_FAILURE() << w.year << "-" << w.month << "-" << w.day << " " << w.hour << ":" << w.minute
                              << ": python unix " << expected[i] << ", ours "
                              << static_cast<std::int64_t>(ours) + kUnixToAbsolute;
            }
        }
        CFRelease(tz);
    }
}

TEST(CFTimeZoneTest, DaylightSavingQueries) {
    CFTimeZoneRef berlin = Zone("Europe/Berlin");
    CFTimeZoneRef sydney = Zone("Australia/Sydney");
    CFTimeZoneRef troll = Zone("Antarctica/Troll");
    ASSERT_TRUE(berlin && sydney && troll);
    const double summer = CFGregorianDateGetAbsoluteTime({2024, 7, 1, 12, 0, 0.0}, nullptr);
    const double winter = CFGregorianDateGetAbsoluteTime({2024, 1, 15, 12, 0, 0.0}, nullptr);
    EXPECT_TRUE(CFTimeZoneIsDaylightSavingTime(berlin, summer));
    EXPECT_FALSE(CFTimeZoneIsDaylightSavingTime(berlin, winter));
    EXPECT_EQ(CFTimeZoneGetDaylightSavingTimeOffset(berlin, summer), 3600.0);
    EXPECT_EQ(CFTimeZoneGetDaylightSavingTimeOffset(berlin, winter), 0.0);
    EXPECT_TRUE(CFTimeZoneIsDaylightSavingTime(sydney, winter));  // southern summer
    EXPECT_EQ(CFTimeZoneGetDaylightSavingTimeOffset(troll, summer), 7200.0);

    CFStringRef abbrev = CFTimeZoneCopyAbbreviation(berlin, summer);
    EXPECT_EQ(Utf8(abbrev), "CEST");
    CFRelease(abbrev);

    // Berlin changes on the last Sundays of March and October at 01:00 GMT.
    const double mar = CFGregorianDateGetAbsoluteTime({2024, 3, 31, 1, 0, 0.0}, nullptr);
    const double oct = CFGregorianDateGetAbsoluteTime({2024, 10, 27, 1, 0, 0.0}, nullptr);
    EXPECT_EQ(CFTimeZoneGetNextDaylightSavingTimeTransition(berlin, winter), mar);
    EXPECT_EQ(CFTimeZoneGetNextDaylightSavingTimeTransition(berlin, mar), oct);
    // Beyond the file's table (fat files stop in 2037) the zone's rule goes on.
    const double far = CFGregorianDateGetAbsoluteTime({2090, 1, 1, 0, 0, 0.0}, nullptr);
    EXPECT_EQ(CFTimeZoneGetNextDaylightSavingTimeTransition(berlin, far),
              CFGregorianDateGetAbsoluteTime({2090, 3, 26, 1, 0, 0.0}, nullptr));

    CFTimeZoneRef kolkata = Zone("Asia/Kolkata");
    EXPECT_EQ(CFTimeZoneGetNextDaylightSavingTimeTransition(kolkata, winter), 0.0);
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(kolkata, winter), 19800.0);
    CFRelease(kolkata);
    CFRelease(berlin);
    CFRelease(sydney);
    CFRelease(troll);
}

TEST(CFTimeZoneTest, CreatingZonesByNameAndOffset) {
    CFTimeZoneRef a = Zone("Europe/Berlin");
    CFTimeZoneRef b = Zone("Europe/Berlin");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(CFGetTypeID(a), CFTimeZoneGetTypeID());
    EXPECT_TRUE(CFEqual(a, b));
    EXPECT_EQ(CFHash(a), CFHash(b));
    CFRelease(a);
    CFRelease(b);

    // Names that are not zones, or that would leave the database folder.
    for (const char* bad : {"Nowhere/Zone", "../../../etc/passwd", "/etc/localtime", "Europe/../Europe/Berlin",
                            "", "GMT+19", "GMT+5x"})
        EXPECT_EQ(Zone(bad), nullptr) << bad;

    struct {
        const char* name;
        const char* canonical;
        double offset;
    } fixed[] = {{"GMT", "GMT", 0}, {"GMT+0530", "GMT+0530", 19800}, {"GMT-8", "GMT-0800", -28800},
                 {"GMT+05:45", "GMT+0545", 20700}, {"UTC", "UTC", 0}};
    for (const auto& f : fixed) {
        CFTimeZoneRef tz = Zone(f.name);
        ASSERT_TRUE(tz) << f.name;
        EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(tz, 0.0), f.offset) << f.name;
        EXPECT_EQ(Utf8(CFTimeZoneGetName(tz)), f.canonical);
        CFRelease(tz);
    }

    CFTimeZoneRef plus1 = CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, 3600.0);
    ASSERT_TRUE(plus1);
    EXPECT_EQ(Utf8(CFTimeZoneGetName(plus1)), "GMT+0100");
    EXPECT_FALSE(CFTimeZoneIsDaylightSavingTime(plus1, 0.0));
    CFRelease(plus1);
    EXPECT_EQ(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, 19 * 3600.0), nullptr);
    EXPECT_EQ(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, 0.5), nullptr);

    CFTimeZoneRef est = CFTimeZoneCreateWithName(nullptr, CFSTR("EST"), true);
    ASSERT_TRUE(est);
    EXPECT_EQ(Utf8(CFTimeZoneGetName(est)), "America/New_York");
    CFRelease(est);
}

// A damaged database file gives no zone, never a crash or a wrong zone.
TEST(CFTimeZoneTest, DamagedZoneFilesAreRejected) {
    std::ifstream in("/usr/share/zoneinfo/Europe/Berlin", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string dir = ::testing::TempDir() + "/cfdate_tzdir_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    EnvGuard guard("TZDIR");
    setenv("TZDIR", dir.c_str(), 1);

    std::string badCount = good;
    badCount[32] = char(0xFF);  // high byte of the first header's transition count
    std::string badFooter = good;
    badFooter.replace(badFooter.rfind("CET-1"), 5, "CET?1");
    const std::pair<const char*, std::string> files[] = {
        {"Good", good},
        {"Empty", ""},
        {"Magic", "TZjf" + good.substr(4)},
        {"Short", good.substr(0, good.size() / 2)},
        {"Header", good.substr(0, 30)},
        {"Count", badCount},
        {"Footer", badFooter},
    };
    for (const auto& [name, bytes] : files) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;

    CFTimeZoneRef ok = Zone("Good");
    ASSERT_TRUE(ok);
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(ok, CFGregorianDateGetAbsoluteTime({2024, 7, 1, 0, 0, 0.0}, nullptr)),
              7200.0);
    CFRelease(ok);
    for (const auto& [name, bytes] : files) {
        if (std::string(name) == "Good") continue;
        EXPECT_EQ(Zone(name), nullptr) << name;
    }
    for (const auto& [name, bytes] : files) std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

// The system zone follows TZ the way libc does, including POSIX rule strings,
// which we check against glibc's own reading of the same TZ.
TEST(CFTimeZoneTest, SystemZoneFollowsTZLikeLibc) {
    EnvGuard guard("TZ");
    struct {
        const char* tz;
        const char* name;
    } cases[] = {{"America/New_York", "America/New_York"},
                 {":Europe/Berlin", "Europe/Berlin"},
                 {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
                 {"EST5EDT,M3.2.0,M11.1.0", "EST5EDT,M3.2.0,M11.1.0"},
                 {"<+0330>-3:30", "<+0330>-3:30"},
                 {"AAA3BBB,J60/25,J300/-1", "AAA3BBB,J60/25,J300/-1"},
                 {"NZST-12NZDT,M9.5.0,M4.1.0/3", "NZST-12NZDT,M9.5.0,M4.1.0/3"},
                 {"Not/AZone", "GMT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        tzset();
        CFTimeZoneResetSystem();
        CFTimeZoneRef tz = CFTimeZoneCopySystem();
        ASSERT_TRUE(tz);
        EXPECT_EQ(Utf8(CFTimeZoneGetName(tz)), c.name);
        for (std::int64_t t = 946684800; t < 1893456000; t += 86400 * 5 + 1800) {  // 2000 .. 2030
            const time_t tt = static_cast<time_t>(t);
            struct tm lt;
            localtime_r(&tt, &lt);
            const double abs = static_cast<double>(t - kUnixToAbsolute);
            ASSERT_EQ(CFTimeZoneGetSecondsFromGMT(tz, abs), static_cast<double>(lt.tm_gmtoff)) << "unix " << t;
            ASSERT_EQ(bool(CFTimeZoneIsDaylightSavingTime(tz, abs)), lt.tm_isdst > 0) << "unix " << t;
        }
        CFRelease(tz);
    }
    // The default zone follows the system zone until one is set.
    setenv("TZ", "Asia/Tokyo", 1);
    CFTimeZoneResetSystem();
    CFTimeZoneRef def = CFTimeZoneCopyDefault();
    EXPECT_EQ(Utf8(CFTimeZoneGetName(def)), "Asia/Tokyo");
    CFRelease(def);
    CFTimeZoneRef berlin = Zone("Europe/Berlin");
    CFTimeZoneSetDefault(berlin);
    def = CFTimeZoneCopyDefault();
    EXPECT_EQ(def, berlin);
    CFRelease(def);
    CFTimeZoneSetDefault(nullptr);
    CFRelease(berlin);
}

TEST(CFLocaleTest, IdentifiersAndWindowsCodes) {
    CFLocaleRef l = CFLocaleCreate(nullptr, CFSTR("en-US"));
    ASSERT_TRUE(l);
    EXPECT_EQ(CFGetTypeID(l), CFLocaleGetTypeID());
    EXPECT_EQ(Utf8(CFLocaleGetIdentifier(l)), "en_US");
    CFRelease(l);
    EXPECT_EQ(Utf8(CFLocaleGetIdentifier(CFLocaleGetSystem())), "");
    EXPECT_EQ(CFLocaleCreate(nullptr, nullptr), nullptr);

    struct {
        const char* id;
        UInt32 lcid;
    } codes[] = {{"en_US", 0x0409}, {"en_GB", 0x0809}, {"de", 0x0407}, {"fr_FR", 0x040C},
                 {"ja", 0x0411},    {"pt_BR", 0x0416}, {"", 0}};
    for (const auto& c : codes) {
        CFStringRef id = CFStringCreateWithCString(nullptr, c.id, kCFStringEncodingUTF8);
        EXPECT_EQ(CFLocaleGetWindowsLocaleCodeFromLocaleIdentifier(id), c.lcid) << c.id;
        CFRelease(id);
    }
    CFStringRef back = CFLocaleCreateLocaleIdentifierFromWindowsLocaleCode(nullptr, 0x0407);
    EXPECT_EQ(Utf8(back), "de_DE");
    CFRelease(back);

    EnvGuard all("LC_ALL");
    setenv("LC_ALL", "de_AT.UTF-8@euro", 1);
    CFLocaleRef current = CFLocaleCopyCurrent();
    EXPECT_EQ(Utf8(CFLocaleGetIdentifier(current)), "de_AT");
    CFRelease(current);
    setenv("LC_ALL", "C", 1);
    current = CFLocaleCopyCurrent();
    EXPECT_EQ(Utf8(CFLocaleGetIdentifier(current)), "en_US_POSIX");
    CFRelease(current);
}

TEST(CFDateFormatterTest, StylesPatternsAndZones) {
    CFLocaleRef de = CFLocaleCreate(nullptr, CFSTR("de_DE"));
    CFTimeZoneRef berlin = Zone("Europe/Berlin");
    ASSERT_TRUE(de && berlin);
    const double summerNoon = CFGregorianDateGetAbsoluteTime({2014, 6, 30, 12, 0, 0.0}, berlin);

    struct {
        CFDateFormatterStyle date, time;
        const char* text;
    } cases[] = {{kCFDateFormatterMediumStyle, kCFDateFormatterNoStyle, "30.06.2014"},
                 {kCFDateFormatterNoStyle, kCFDateFormatterMediumStyle, "12:00:00"},
                 {kCFDateFormatterShortStyle, kCFDateFormatterShortStyle, "30.06.14, 12:00"},
                 {kCFDateFormatterLongStyle, kCFDateFormatterNoStyle, "30. Juni 2014"},
                 {kCFDateFormatterNoStyle, kCFDateFormatterNoStyle, ""}};
    for (const auto& c : cases) {
        CFDateFormatterRef f = CFDateFormatterCreate(nullptr, de, c.date, c.time);
        ASSERT_TRUE(f);
        CFDateFormatterSetProperty(f, kCFDateFormatterTimeZone, berlin);
        CFStringRef s = CFDateFormatterCreateStringWithAbsoluteTime(nullptr, f, summerNoon);
        EXPECT_EQ(Utf8(s), c.text);
        CFRelease(s);
        CFRelease(f);
    }
    EXPECT_EQ(CFDateFormatterCreate(nullptr, de, 7, 0), nullptr);

    // A custom pattern, and parsing it back.
    CFDateFormatterRef f = CFDateFormatterCreate(nullptr, de, kCFDateFormatterNoStyle, kCFDateFormatterNoStyle);
    CFDateFormatterSetFormat(f, CFSTR("yyyy-MM-dd HH:mm:ss zzz"));
    CFDateFormatterSetProperty(f, kCFDateFormatterTimeZone, berlin);
    CFStringRef s = CFDateFormatterCreateStringWithAbsoluteTime(nullptr, f, summerNoon);
    EXPECT_EQ(Utf8(s), "2014-06-30 12:00:00 MESZ");
    CFRelease(s);
    CFDateFormatterSetFormat(f, CFSTR("yyyy-MM-dd HH:mm"));
    CFDateRef parsed = CFDateFormatterCreateDateFromString(nullptr, f, CFSTR("2014-06-30 12:00"), nullptr);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(CFDateGetAbsoluteTime(parsed), summerNoon);
    CFRelease(parsed);
    EXPECT_EQ(CFDateFormatterCreateDateFromString(nullptr, f, CFSTR("30 June"), nullptr), nullptr);
    CFTypeRef zone = CFDateFormatterCopyProperty(f, kCFDateFormatterTimeZone);
    EXPECT_EQ(zone, berlin);
    CFRelease(zone);
    CFRelease(f);
    CFRelease(de);
    CFRelease(berlin);
}

// A zone ICU does not know (a POSIX rule from TZ) still formats at our offset.
TEST(CFDateFormatterTest, ZonesUnknownToICUFormatAtOurOffset) {
    EnvGuard guard("TZ");
    setenv("TZ", "XXX-3YYY,M3.5.0,M10.5.0", 1);
    CFTimeZoneResetSystem();
    CFTimeZoneRef sys = CFTimeZoneCopySystem();
    CFDateFormatterRef f = CFDateFormatterCreate(nullptr, nullptr, kCFDateFormatterNoStyle, kCFDateFormatterNoStyle);
    CFDateFormatterSetFormat(f, CFSTR("HH:mm"));
    CFDateFormatterSetProperty(f, kCFDateFormatterTimeZone, sys);
    CFStringRef winter = CFDateFormatterCreateStringWithAbsoluteTime(
        nullptr, f, CFGregorianDateGetAbsoluteTime({2024, 1, 10, 0, 0, 0.0}, nullptr));
    CFStringRef summer = CFDateFormatterCreateStringWithAbsoluteTime(
        nullptr, f, CFGregorianDateGetAbsoluteTime({2024, 7, 10, 0, 0, 0.0}, nullptr));
    EXPECT_EQ(Utf8(winter), "03:00");
    EXPECT_EQ(Utf8(summer), "04:00");
    CFRelease(winter);
    CFRelease(summer);
    CFRelease(f);
    CFRelease(sys);
}

// Times far outside any calendar use, or not numbers at all, give answers
// without overflow (the sanitizer build checks) rather than garbage or a crash.
TEST(CFDateTest, ExtremeAndNonFiniteTimes) {
    CFTimeZoneRef berlin = Zone("Europe/Berlin");
    ASSERT_TRUE(berlin);
    for (double at : {1e300, -1e300, 1e15, -1e15, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        const CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(at, berlin);
        EXPECT_GE(g.month, 1);
        EXPECT_LE(g.month, 12);
        EXPECT_GE(g.day, 1);
        EXPECT_LE(g.day, 31);
        const double offset = CFTimeZoneGetSecondsFromGMT(berlin, at);
        EXPECT_TRUE(offset == 3208.0 || offset == 3600.0 || offset == 7200.0) << offset;  // LMT long ago
        CFTimeZoneGetNextDaylightSavingTimeTransition(berlin, at);
        CFGregorianDateGetAbsoluteTime(g, berlin);
    }
    const CFGregorianDate nanSecond = {2024, 1, 1, 0, 0, std::nan("")};
    EXPECT_EQ(CFGregorianDateGetAbsoluteTime(nanSecond, nullptr),
              CFGregorianDateGetAbsoluteTime({2024, 1, 1, 0, 0, 0.0}, nullptr));
    CFRelease(berlin);
}

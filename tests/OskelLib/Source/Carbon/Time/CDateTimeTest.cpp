#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Carbon/Time/CDateTime.h"
#include "platform/CoreFoundation/ZoneInfoOracle.h"

namespace {

constexpr std::int64_t kUnixTo1904 = 2082844800;  // seconds from 1904 to 1970
constexpr std::int64_t kUnixToAbsolute = 978307200;

// Runs each test with Berlin as the dates' zone (the zone is otherwise fixed
// by the first date the process makes).
class CDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        mZone = CFTimeZoneCreateWithName(nullptr, CFSTR("Europe/Berlin"), false);
        ASSERT_TRUE(mZone);
        CDateTime::GetTimeZone();
        mSaved = CDateTime::mTimeZone.exchange(mZone);
    }
    void TearDown() override {
        if (mZone) CDateTime::mTimeZone.store(mSaved);
        if (mZone) CFRelease(mZone);
    }

    static std::string Utf8(const CString& s) { return s.GetUTF8() ? s.GetUTF8() : ""; }

    CFTimeZoneRef mZone = nullptr;
    CFTimeZoneRef mSaved = nullptr;
};

}  // namespace

TEST_F(CDateTimeTest, CalendarConstructionReadsBack) {
    CDateTime d(2014, 6, 30, 12, 0, 0);
    EXPECT_TRUE(d.IsValid());
    EXPECT_EQ(d.GetYear(), 2014);
    EXPECT_EQ(d.GetMonth(), 6);
    EXPECT_EQ(d.GetDay(), 30);
    EXPECT_EQ(d.GetHour(), 12);
    EXPECT_EQ(d.GetMinute(), 0);
    EXPECT_EQ(d.GetSecond(), 0);
    EXPECT_EQ(d.GetDayOfWeek(), 1);  // a Monday
    // The count is the wall clock: 2014-06-30 12:00 as seconds since 1904.
    EXPECT_EQ(d.GetTimeInSeconds(false), 3486974400ULL);
    // Adjusted to GMT it is two hours less (summer time), i.e. the moment
    // 10:00 GMT.
    EXPECT_EQ(d.GetTimeInSeconds(true), 3486974400ULL - 7200);
    EXPECT_EQ(d.GetCFAbsoluteTime(), 3486974400.0 - 7200 - 3061152000.0);
    CFDateRef date = d.CopyCFDate();
    EXPECT_EQ(CFDateGetAbsoluteTime(date), d.GetCFAbsoluteTime());
    EXPECT_EQ(CDateTime(date).GetTimeInSeconds(false), d.GetTimeInSeconds(false));
    CFRelease(date);
    EXPECT_FALSE(CDateTime().IsValid());
    EXPECT_FALSE(CDateTime(static_cast<CFDateRef>(nullptr)).IsValid());
}

TEST_F(CDateTimeTest, CountsCompareAddAndSplit) {
    const CDateTime a(86399u), b(86400u);
    EXPECT_EQ(a.GetTimeInDays(), 0u);
    EXPECT_EQ(b.GetTimeInDays(), 1u);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(b >= b);
    EXPECT_FALSE(a >= b);
    EXPECT_EQ((a + b).GetTimeInSeconds(false), 172799u);
    EXPECT_EQ((b - a).GetTimeInSeconds(false), 1u);
    CDateTime c;
    c = b;
    EXPECT_EQ(c.GetTimeInSeconds(false), 86400u);

    UTCDateTime utc{0x0001, 0x23456789u, 0x8000};
    CDateTime fromUtc(utc);
    EXPECT_EQ(fromUtc.GetTimeInSeconds(false), 0x123456789ULL);
    const UTCDateTime back = fromUtc.GetTimeAsUTC();
    const unsigned high = back.highSeconds, low = back.lowSeconds, fraction = back.fraction;  // packed fields
    EXPECT_EQ(high, 0x0001u);
    EXPECT_EQ(low, 0x23456789u);
    EXPECT_EQ(fraction, 0u);
    EXPECT_EQ(sizeof(UTCDateTime), 8u);
    EXPECT_EQ(offsetof(UTCDateTime, lowSeconds), 2u);
    const unsigned cut = CDateTime(0x1234567890ABCDEFULL).GetTimeAsUTC().highSeconds;
    EXPECT_EQ(cut, 0x5678u);  // bits 32 to 47 of the count
}

TEST_F(CDateTimeTest, TimeNowIsTheCurrentWallClock) {
    CDateTime now;
    const CDateTime got = now.GetTimeNow();
    EXPECT_EQ(got.GetTimeInSeconds(false), now.GetTimeInSeconds(false));
    EXPECT_NEAR(now.GetCFAbsoluteTime(), CFAbsoluteTimeGetCurrent(), 2.0);
    EXPECT_NEAR(static_cast<double>(now.GetTimeInSeconds(true)),
                CFAbsoluteTimeGetCurrent() + kCFAbsoluteTimeIntervalSince1904, 2.0);
}

TEST_F(CDateTimeTest, TextInTheLocalesStyles) {
    const CDateTime d(2014, 6, 30, 12, 0, 0);
    const CString de("de_DE");
    EXPECT_EQ(Utf8(d.GetTimeAsString(false, false, kCFDateFormatterMediumStyle, kCFDateFormatterMediumStyle, de)),
              "");
    EXPECT_EQ(Utf8(d.GetTimeAsString(true, false, kCFDateFormatterMediumStyle, kCFDateFormatterMediumStyle, de)),
              "30.06.2014");
    EXPECT_EQ(Utf8(d.GetTimeAsString(false, true, kCFDateFormatterMediumStyle, kCFDateFormatterMediumStyle, de)),
              "12:00:00");
    EXPECT_EQ(Utf8(d.GetTimeAsString(true, true, kCFDateFormatterMediumStyle, kCFDateFormatterShortStyle, de)),
              "30.06.2014 12:00");
    EXPECT_EQ(Utf8(d.GetTimeAsString(true, true, kCFDateFormatterShortStyle, kCFDateFormatterNoStyle,
                                     CString("en_US"))),
              "6/30/14 ");
}

// Moments around Berlin's clock changes of several years: the calendar parts
// and the wall-clock count agree with Python's zoneinfo, and the count turns
// back into the same moment (the repeated autumn hour excepted, whose second
// pass reads back as the first, like any wall-clock time).
TEST_F(CDateTimeTest, MomentsAcrossClockChangesAgreeWithPythonZoneinfo) {
    std::vector<std::int64_t> times;
    for (const auto& [y, m, d] : std::vector<std::tuple<int, int, int>>{
             {1996, 3, 31}, {1996, 10, 27}, {2014, 3, 30}, {2014, 10, 26}, {2024, 3, 31}, {2024, 10, 27},
             {2037, 3, 29}, {2038, 10, 31}, {2050, 3, 27}, {2050, 10, 30}}) {
        const double midnight = CFGregorianDateGetAbsoluteTime({y, SInt8(m), SInt8(d), 0, 0, 0.0}, nullptr);
        for (int q = -4; q <= 16; ++q) times.push_back(static_cast<std::int64_t>(midnight) + kUnixToAbsolute + q * 900 + 7);
    }
    const auto expected = zoneinfo_oracle::LocalAt("Europe/Berlin", times);
    ASSERT_EQ(expected.size(), times.size()) << "python3 zoneinfo did not answer";
    for (std::size_t i = 0; i < times.size(); ++i) {
        const auto& e = expected[i];
        const double abs = static_cast<double>(times[i] - kUnixToAbsolute);
        const CDateTime d(abs);
        SCOPED_TRACE("unix " + std::to_string(times[i]));
        EXPECT_EQ(d.GetYear(), e.year);
        EXPECT_EQ(d.GetMonth(), e.month);
        EXPECT_EQ(d.GetDay(), e.day);
        EXPECT_EQ(d.GetHour(), e.hour);
        EXPECT_EQ(d.GetMinute(), e.minute);
        EXPECT_EQ(d.GetSecond(), e.second);
        EXPECT_EQ(static_cast<std::int64_t>(d.GetTimeInSeconds(false)), times[i] + e.utoff + kUnixTo1904);
        const bool repeated =
            e.utoff == 3600 && CDateTime(abs - 3600).GetTimeInSeconds(false) == d.GetTimeInSeconds(false);
        const std::int64_t moment = repeated ? times[i] - 3600 : times[i];
        EXPECT_EQ(static_cast<std::int64_t>(d.GetTimeInSeconds(true)), moment + kUnixTo1904);
        EXPECT_EQ(d.GetCFAbsoluteTime(), static_cast<double>(moment - kUnixToAbsolute));
    }
}

// Wall-clock construction around the changes against Python's fold=0
// reading: the skipped spring hour reads with winter time, the repeated
// autumn hour gives its first pass.
TEST_F(CDateTimeTest, WallClockConstructionAgreesWithPythonZoneinfo) {
    std::vector<zoneinfo_oracle::Wall> walls;
    for (const auto& [y, m, d] : std::vector<std::tuple<int, int, int>>{
             {2014, 3, 30}, {2014, 10, 26}, {2024, 3, 31}, {2024, 10, 27}, {2045, 3, 26}, {2045, 10, 29}})
        for (int minutes = 60; minutes <= 240; minutes += 10)
            walls.push_back({y, m, d, minutes / 60, minutes % 60, 30});
    const auto expected = zoneinfo_oracle::InstantsOf("Europe/Berlin", walls);
    ASSERT_EQ(expected.size(), walls.size()) << "python3 zoneinfo did not answer";
    for (std::size_t i = 0; i < walls.size(); ++i) {
        const auto& w = walls[i];
        const CDateTime d(w.year, w.month, w.day, w.hour, w.minute, w.second);
        EXPECT_EQ(static_cast<std::int64_t>(d.GetTimeInSeconds(true)), expected[i] + kUnixTo1904)
            << w.year << "-" << w.month << "-" << w.day << " " << w.hour << ":" << w.minute;
    }
}

// The first dates made on several threads at once all settle on one zone,
// and the copies that lose the race are released.
TEST_F(CDateTimeTest, FirstDatesOnManyThreadsShareOneZone) {
    CDateTime::mTimeZone.store(nullptr);
    CDateTime::mTimeZoneSet.store(false);
    std::vector<CFTimeZoneRef> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] {
            const CDateTime d(2014, 6, 30, 12, 0, 0);
            EXPECT_EQ(d.GetDay(), 30);
            seen[t] = CDateTime::GetTimeZone();
        });
    for (auto& th : threads) th.join();
    CFTimeZoneRef winner = CDateTime::mTimeZone.load();
    ASSERT_TRUE(winner);
    for (CFTimeZoneRef z : seen) EXPECT_EQ(z, winner);
    CFRelease(winner);
}

// Moments with no count (before 1904, or not a number) come out not set.
TEST_F(CDateTimeTest, MomentsWithoutACountAreNotSet) {
    EXPECT_FALSE(CDateTime(-3061152000.0 - 86400.0).IsValid());
    EXPECT_FALSE(CDateTime(std::nan("")).IsValid());
    EXPECT_TRUE(CDateTime(-3061152000.0 + 86400.0).IsValid());
    EXPECT_EQ(CDateTime(1e300).GetTimeInSeconds(false), ~0ULL);
}

// Fields beyond their range carry over, even past what the 8-bit fields of a
// calendar record can hold (DOS dates give hours up to 31, minutes up to 63).
TEST_F(CDateTimeTest, CalendarFieldsCarryOver) {
    const CDateTime base(2015, 1, 1, 0, 0, 0);
    EXPECT_EQ(CDateTime(2014, 13, 1, 0, 0, 0).GetTimeInSeconds(false), base.GetTimeInSeconds(false));
    EXPECT_EQ(CDateTime(2014, 12, 31, 23, 59, 60).GetTimeInSeconds(false), base.GetTimeInSeconds(false));
    EXPECT_EQ(CDateTime(2014, 12, 31, 24, 0, 0).GetTimeInSeconds(false), base.GetTimeInSeconds(false));
    EXPECT_EQ(CDateTime(2015, 0, 1, 0, 0, 0).GetMonth(), 12);
    const CDateTime big(2015, 1, 1, 200, 0, 300);
    EXPECT_EQ(big.GetDay(), 9);
    EXPECT_EQ(big.GetHour(), 8);
    EXPECT_EQ(big.GetMinute(), 5);
    EXPECT_EQ(CDateTime(2015, 25, 1, 0, 0, 0).GetYear(), 2017);
    EXPECT_EQ(CDateTime(2015, -11, 1, 0, 0, 0).GetYear(), 2014);
    EXPECT_EQ(CDateTime(2015, -11, 1, 0, 0, 0).GetMonth(), 1);
}

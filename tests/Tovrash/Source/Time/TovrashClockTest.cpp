#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "Dizi/NTimeUtilities.h"
#include "Threads/CProcessUtilities.h"
#include "Time/TovrashClock.h"
#include "Tovrash/WinTime.h"

using namespace Tovrash;

namespace {

LONGLONG Counter() {
    LARGE_INTEGER value{};
    EXPECT_EQ(QueryPerformanceCounter(&value), TRUE);
    return value.QuadPart;
}

// Runs the body with TZ set, restoring the previous zone afterwards.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        const char* old = std::getenv("TZ");
        mHad = old != nullptr;
        if (mHad) mOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        if (mHad)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool mHad = false;
    std::string mOld;
};

}  // namespace

TEST(TovrashClockTest, CounterStandsStillWhilePausedAndSkipsThePause) {
    LARGE_INTEGER frequency{};
    ASSERT_EQ(QueryPerformanceFrequency(&frequency), TRUE);
    ASSERT_GT(frequency.QuadPart, 0);
    EXPECT_EQ(QueryPerformanceCounter(nullptr), FALSE);

    const std::uint64_t wallBefore = NTimeUtilities::GetClockTime();
    const LONGLONG before = Counter();
    CProcessUtilities::PauseApplication();
    ASSERT_TRUE(CProcessUtilities::IsApplicationPaused());
    const LONGLONG paused1 = Counter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const LONGLONG paused2 = Counter();
    CProcessUtilities::PauseApplication();  // a second pause changes nothing
    CProcessUtilities::UnpauseApplication();
    const LONGLONG after = Counter();
    const std::uint64_t wallAfter = NTimeUtilities::GetClockTime();

    EXPECT_EQ(paused1, paused2);
    EXPECT_GE(paused1, before);
    EXPECT_GE(after, paused2);
    // The 20 ms slept while paused are missing from the counter's progress.
    const auto twentyMs = frequency.QuadPart / 50;
    EXPECT_LE(static_cast<std::uint64_t>(after - before + twentyMs), wallAfter - wallBefore);
}

TEST(TovrashClockTest, PauseIsRefusedWhenPausingIsNotAllowed) {
    CProcessUtilities::SetCanPause(false);
    CProcessUtilities::PauseApplication();
    EXPECT_FALSE(CProcessUtilities::IsApplicationPaused());
    CProcessUtilities::SetCanPause(true);
    CProcessUtilities::UnpauseApplication();  // not paused: nothing happens
    EXPECT_FALSE(CProcessUtilities::IsApplicationPaused());
}

TEST(TovrashClockTest, ReadersNeverSeeTheCounterGoBackAcrossPauses) {
    std::atomic<bool> stop{false};
    std::atomic<int> backwards{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            LONGLONG last = 0;
            while (!stop.load()) {
                LARGE_INTEGER value{};
                QueryPerformanceCounter(&value);
                if (value.QuadPart < last) backwards.fetch_add(1);
                last = value.QuadPart;
                reads.fetch_add(1, std::memory_order_relaxed);
            }
        });
    // Go on until the readers have really run alongside the pauses.
    for (int i = 0; i < 1000000 && (i < 2000 || reads.load() < 30000); ++i) {
        CProcessUtilities::PauseApplication();
        CProcessUtilities::UnpauseApplication();
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(backwards.load(), 0);
}

TEST(TovrashClockTest, TickCountFollowsTheUpTime) {
    const double upBefore = NTimeUtilities::GetUpTime();
    const DWORD ticks = GetTickCount();
    const double upAfter = NTimeUtilities::GetUpTime();
    const auto low = static_cast<DWORD>(static_cast<std::uint64_t>(upBefore * 1000.0));
    const auto high = static_cast<DWORD>(static_cast<std::uint64_t>(upAfter * 1000.0));
    if (low <= high) {  // not across a 49.7-day wrap
        EXPECT_GE(ticks, low);
        EXPECT_LE(ticks, high);
    }
}

TEST(TovrashClockTest, LocalTimeHasNoMilliseconds) {
    SYSTEMTIME st;
    std::memset(&st, 0xAB, sizeof st);
    const std::time_t before = std::time(nullptr);
    GetLocalTime(&st);
    struct tm local {};
    localtime_r(&before, &local);
    EXPECT_EQ(st.wMilliseconds, 0);
    EXPECT_EQ(st.wYear, local.tm_year + 1900);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
    EXPECT_LE(st.wDayOfWeek, 6);
}

TEST(TovrashClockTest, LocalTime64) {
    ScopedZone zone("Asia/Kolkata");  // +05:30 all year, no daylight saving
    struct tm out {};
    EXPECT_EQ(_localtime64_s(nullptr, nullptr), EINVAL);

    EXPECT_EQ(_localtime64_s(&out, nullptr), 22);
    EXPECT_EQ(out.tm_year, -1);
    EXPECT_EQ(out.tm_mday, -1);
    EXPECT_EQ(out.tm_isdst, -1);
    EXPECT_EQ(out.tm_sec, -1);

    const std::int64_t negative = -1;
    out = {};
    EXPECT_EQ(_localtime64_s(&out, &negative), 22);
    EXPECT_EQ(out.tm_hour, -1);

    const std::int64_t epoch = 0;
    EXPECT_EQ(_localtime64_s(&out, &epoch), 0);
    EXPECT_EQ(out.tm_year, 70);
    EXPECT_EQ(out.tm_mon, 0);
    EXPECT_EQ(out.tm_mday, 1);
    EXPECT_EQ(out.tm_hour, 5);
    EXPECT_EQ(out.tm_min, 30);
    EXPECT_EQ(out.tm_wday, 4);  // a Thursday

    // Beyond the host calendar: refused instead of leaving stale fields.
    const std::int64_t huge = INT64_MAX;
    EXPECT_EQ(_localtime64_s(&out, &huge), 22);
    EXPECT_EQ(out.tm_year, -1);
}

TEST(TovrashClockTest, MultimediaTimersAndCaret) {
    static std::atomic<int> calls{0};
    auto callback = [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { calls.fetch_add(1); };
    EXPECT_EQ(timeSetEvent(1, 0, callback, 0, TIME_PERIODIC), 8u);
    EXPECT_EQ(timeSetEvent(100, 10, callback, 42, TIME_ONESHOT), 8u);
    EXPECT_EQ(timeKillEvent(8), 1u);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(GetCaretBlinkTime(), 560u);
}

TEST(TovrashClockTest, CoarseTickCountIsNeverAheadAndNoOlderThanTheKernelsCoarseClock) {
    // The kernel's coarse clock is at most one tick behind while its ticks
    // come on time (a loaded machine delays them); the count must add no lag
    // of its own: never older than a coarse reading taken just before it.
    const auto nanoseconds = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    const std::int64_t bootOffset = nanoseconds(CLOCK_BOOTTIME) - nanoseconds(CLOCK_MONOTONIC);
    std::atomic<int> ahead{0}, late{0}, backwards{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            DWORD last = GetCoarseTickCount();
            const DWORD start = GetTickCount();
            // Across several ticks, so that each thread's kept reading is replaced.
            while (GetTickCount() - start < 60) {
                const auto kernel = static_cast<DWORD>(
                    static_cast<std::uint64_t>(nanoseconds(CLOCK_MONOTONIC_COARSE) + bootOffset) / 1000000u);
                const DWORD coarse = GetCoarseTickCount();
                const DWORD after = GetTickCount();
                // Differences as signed: right across the 49.7-day wrap too;
                // 1 ms for the offset's two readings.
                if (static_cast<std::int32_t>(coarse - after) > 0) ahead.fetch_add(1);
                if (static_cast<std::int32_t>(kernel - coarse) > 1) late.fetch_add(1);
                if (static_cast<std::int32_t>(coarse - last) < 0) backwards.fetch_add(1);
                last = coarse;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ahead.load(), 0);
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
}

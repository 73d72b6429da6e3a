#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "Dizi/NTimeUtilities.h"
#include "Threads/CProcessUtilities.h"
#include "Time/TovrashClock.h"
#include "Tovrash/WinTime.h"

namespace Tovrash {

namespace {

// Computed once; racing first callers compute the same value.
LONGLONG PerformanceFrequency() {
    static const LONGLONG frequency = static_cast<LONGLONG>(NTimeUtilities::GetClockFrequency());
    return frequency;
}

}  // namespace

// The up-time's clock (NTimeUtilities::GetUpTime) read in whole numbers:
// every posted message stamps its time with this, and the floating-point
// division cost as much as the clock read.
DWORD GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const std::uint64_t milliseconds =
        static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(milliseconds & 0xFFFFFFFFu);
}

DWORD GetCoarseTickCount() {
    // The coarse clock is read from memory the kernel keeps, without the
    // counter read that costs most of a precise reading; its distance from
    // the up-time (time spent suspended) is taken again whenever it moves.
    static std::atomic<std::int64_t> sCoarseAt{-1};
    static std::atomic<std::int64_t> sBootOffset{0};
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
    };
    timespec coarse{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
    const std::int64_t at = nanoseconds(coarse);
    std::int64_t offset;
    if (sCoarseAt.load(std::memory_order_acquire) == at) {
        offset = sBootOffset.load(std::memory_order_relaxed);
    } else {
        timespec boot{}, monotonic{};
        clock_gettime(CLOCK_BOOTTIME, &boot);
        clock_gettime(CLOCK_MONOTONIC, &monotonic);
        offset = nanoseconds(boot) - nanoseconds(monotonic);
        sBootOffset.store(offset, std::memory_order_relaxed);
        sCoarseAt.store(at, std::memory_order_release);
    }
    const std::uint64_t milliseconds = static_cast<std::uint64_t>(at + offset) / 1000000u;
    return static_cast<DWORD>(milliseconds & 0xFFFFFFFFu);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = PerformanceFrequency();
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (!counter) return FALSE;
    counter->QuadPart = static_cast<LONGLONG>(CProcessUtilities::GetClockTimeWithoutPauses());
    return TRUE;
}

void GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = 0;
}

int _localtime64_s(struct tm* out, const std::int64_t* time) {
    if (!out) return EINVAL;
    if (!time || *time < 0) {
        // The run-time library's way of saying "no time": every field -1.
        out->tm_sec = out->tm_min = out->tm_hour = -1;
        out->tm_mday = out->tm_mon = out->tm_year = -1;
        out->tm_wday = out->tm_yday = out->tm_isdst = -1;
        return EINVAL;
    }
    const std::time_t value = static_cast<std::time_t>(*time);
    // A time beyond what the host calendar holds is refused the same way.
    if (!localtime_r(&value, out)) {
        out->tm_sec = out->tm_min = out->tm_hour = -1;
        out->tm_mday = out->tm_mon = out->tm_year = -1;
        out->tm_wday = out->tm_yday = out->tm_isdst = -1;
        return EINVAL;
    }
    return 0;
}

MMRESULT timeSetEvent(UINT, UINT, LPTIMECALLBACK, DWORD_PTR, UINT) { return 8; }

MMRESULT timeKillEvent(UINT) { return 1; }

UINT GetCaretBlinkTime() { return 560; }

}  // namespace Tovrash

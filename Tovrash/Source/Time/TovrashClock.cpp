#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dlfcn.h>

#include "Dizi/NTimeUtilities.h"
#include "Threads/CProcessUtilities.h"
#include "Time/TovrashClock.h"
#include "Tovrash/WinTime.h"

namespace Tovrash {

namespace {

using ClockReader = int (*)(clockid_t, timespec*);

// The kernel's own reader in the process's virtual shared object, called
// directly: the C library's wrapper and its checks cost a quarter of a
// coarse reading. The wrapper when there is none.
ClockReader FindCoarseClockReader() {
    if (void* vdso = dlopen("linux-vdso.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
        void* symbol = dlsym(vdso, "__vdso_clock_gettime");
        dlclose(vdso);
        if (symbol) {
            const auto found = reinterpret_cast<ClockReader>(symbol);
            timespec probe{};
            if (found(CLOCK_MONOTONIC_COARSE, &probe) == 0) return found;
        }
    }
    return static_cast<ClockReader>(&clock_gettime);
}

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
    // counter read that costs most of a precise reading. Each thread keeps
    // the milliseconds of the last coarse reading: while the reading stays
    // the same, so does the answer, with no arithmetic and no shared line.
    // When it moves, its distance from the up-time (time spent suspended)
    // is taken again.
    struct Reading {
        timespec coarse{-1, 0};
        DWORD milliseconds = 0;
    };
    thread_local Reading tLast;
    static const ClockReader read = FindCoarseClockReader();
    timespec coarse{};
    read(CLOCK_MONOTONIC_COARSE, &coarse);
    if (coarse.tv_nsec == tLast.coarse.tv_nsec && coarse.tv_sec == tLast.coarse.tv_sec) return tLast.milliseconds;
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
    };
    timespec boot{}, monotonic{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    const std::int64_t offset = nanoseconds(boot) - nanoseconds(monotonic);
    const std::uint64_t milliseconds = static_cast<std::uint64_t>(nanoseconds(coarse) + offset) / 1000000u;
    tLast.coarse = coarse;
    tLast.milliseconds = static_cast<DWORD>(milliseconds & 0xFFFFFFFFu);
    return tLast.milliseconds;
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

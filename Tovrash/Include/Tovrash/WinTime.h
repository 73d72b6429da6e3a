#pragma once
// Windows time records and the Microsoft run-time library's random numbers,
// laid out and numbered exactly as the game's Windows code expects them.

#include <cstdint>
#include <ctime>

#include "Tovrash/WinTypes.h"

namespace Tovrash {

// 100-nanosecond intervals since 1601-01-01 00:00:00 UTC, in two halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;
static_assert(sizeof(FILETIME) == 8, "Win32 FILETIME layout");

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1 to 12
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using PSYSTEMTIME = SYSTEMTIME*;
using LPSYSTEMTIME = SYSTEMTIME*;
static_assert(sizeof(SYSTEMTIME) == 16, "Win32 SYSTEMTIME layout");

// 100-ns intervals from 1601-01-01 to 1904-01-01 (9,561,628,800 seconds).
inline constexpr ULONGLONG kFileTimeOf1904 = 95616288000000000ULL;

// Seconds since 1904-01-01 (the Mac's file-date epoch) as a FILETIME.
void MacSecondsToFileTime(const long long& seconds, FILETIME& out);

// The run-time library's generator: one process-wide state, 1 at start,
// state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF. Like the
// original it takes no lock: threads calling at once may get the same value.
int rand();
void srand(unsigned int seed);

// ---- Clocks -------------------------------------------------------------------

// Milliseconds since the system started (suspended time included), low 32
// bits: wraps after about 49.7 days.
DWORD GetTickCount();

// Ticks of the monotonic clock per second.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The monotonic clock minus the time the application spent paused: it stands
// still during a pause and goes on afterwards without a jump. FALSE for null.
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);

// Local calendar time to the second; wMilliseconds is always 0.
void GetLocalTime(LPSYSTEMTIME time);

// The run-time library's bounded localtime: 22 (EINVAL) for a null `out`; a
// null or negative time sets every field of `out` to -1 and gives 22; else 0.
int _localtime64_s(struct tm* out, const std::int64_t* time);

// ---- Multimedia timers and caret ----------------------------------------------

using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);
inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;

// No multimedia timer exists: every request answers 8 and its callback never
// runs; stopping answers 1.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
MMRESULT timeKillEvent(UINT timerId);

// Fixed at 560 milliseconds.
UINT GetCaretBlinkTime();

}  // namespace Tovrash

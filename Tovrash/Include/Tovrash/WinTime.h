#pragma once
// Windows time records and the Microsoft run-time library's random numbers,
// laid out and numbered exactly as the game's Windows code expects them.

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

}  // namespace Tovrash

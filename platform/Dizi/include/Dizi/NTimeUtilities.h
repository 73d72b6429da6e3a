#pragma once
#include <cstdint>

// Times of the Dizi kit are seconds in a double.
using NTime = double;

inline constexpr NTime kNTimeNone = 0.0;         // do not wait
inline constexpr NTime kNTimeForever = -1.0;     // wait without limit
inline constexpr NTime kNTimeNanosecond = 1.0e-9;
inline constexpr NTime kNTimeMicrosecond = 1.0e-6;
inline constexpr NTime kNTimeMillisecond = 1.0e-3;
inline constexpr NTime kNTimeSecond = 1.0;
inline constexpr NTime kNTimeMinute = 60.0;
inline constexpr NTime kNTimeHour = 3600.0;
inline constexpr NTime kNTimeDay = 86400.0;

// Seconds from 1 January 1970 to 1 January 2001 (the kit's epoch).
inline constexpr NTime kNEpochTimeSince1970 = 978307200.0;

class NTimeUtilities {
public:
    // Wall-clock seconds since 1 January 2001 (UTC).
    static NTime GetTime();

    // Seconds since the machine started, suspended time included.
    static NTime GetUpTime();

    // Ticks of a monotonic clock that never jumps; GetClockFrequency ticks
    // make one second.
    static std::uint64_t GetClockTime();
    static std::uint64_t GetClockFrequency();

    // Converts a tick difference into seconds.
    static NTime ClockTicksToTime(std::uint64_t ticks);
};

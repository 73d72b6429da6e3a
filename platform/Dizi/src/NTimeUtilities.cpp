#include "Dizi/NTimeUtilities.h"

#include <time.h>

namespace {
NTime Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<NTime>(now.tv_sec) + static_cast<NTime>(now.tv_nsec) * kNTimeNanosecond;
}
}  // namespace

NTime NTimeUtilities::GetTime() { return Seconds(CLOCK_REALTIME) - kNEpochTimeSince1970; }

// CLOCK_BOOTTIME counts suspended time as the Mac's wall clock minus boot time does.
NTime NTimeUtilities::GetUpTime() { return Seconds(CLOCK_BOOTTIME); }

std::uint64_t NTimeUtilities::GetClockTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t NTimeUtilities::GetClockFrequency() { return 1000000000ull; }

NTime NTimeUtilities::ClockTicksToTime(std::uint64_t ticks) { return static_cast<NTime>(ticks) * kNTimeNanosecond; }

#pragma once
// Process-wide application state: the application pause and the clock time
// it swallowed. The emulated performance counter subtracts that time, so the
// game's timers stand still while the application is paused.

#include <cstdint>

class CProcessUtilities {
public:
    static bool GetCanPause();
    static void SetCanPause(bool canPause);
    static bool IsApplicationPaused();

    // Pausing does nothing unless allowed and not paused yet; the pause
    // starts at the current clock tick (NTimeUtilities::GetClockTime).
    static void PauseApplication();
    // Adds the ticks of the pause that ends to the total.
    static void UnpauseApplication();

    // Clock ticks spent paused up to `now` (0: the current tick): the total
    // of the finished pauses, plus now - the pause start while paused.
    static std::uint64_t GetPauseTotalTimeFromPerformanceCounter(std::uint64_t now);

    // The current clock tick minus the ticks spent paused, read and computed
    // in one step: a tick read apart from the accounting could straddle a
    // pause that begins or ends in between and make readings go backwards.
    static std::uint64_t GetClockTimeWithoutPauses();
};

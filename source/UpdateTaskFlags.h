#pragma once
#include <cstdint>

namespace game {

// The update task's published state word: bit 7 the application has the
// input focus, bit 10 a race was registered; then the race-period byte the
// telemetry export follows and two bytes the replay set-up writes.
struct UpdateTaskFlags {
    static constexpr std::uint16_t kHasFocus = 1u << 7;
    static constexpr std::uint16_t kRaceRegistered = 1u << 10;
    static constexpr std::uint16_t kLowBits = 0x7FF;

    std::uint16_t m_flags = kHasFocus | kRaceRegistered;
    std::uint8_t m_racePeriodActive = 0;
    std::uint8_t m_replayByte0 = 0;
    std::uint8_t m_replayByte1 = 0;
};

}  // namespace game

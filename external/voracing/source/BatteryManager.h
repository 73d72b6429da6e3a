#pragma once
// Whether the machine runs on mains power or battery, how full the battery
// is and how long it will last. Two polling threads keep the cached values
// up to date while the game reads them.

#include <atomic>
#include <cstdint>

#include "PowerInfo.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class BatteryManager : public Notifiable {
public:
    enum PowerSource { kBattery = 0, kMains = 1, kUnknown = 2 };
    static constexpr std::uint32_t kPollIntervalMs = 2000;

    explicit BatteryManager(vorn::VoIAllocPool* pool);
    // Returns once both polling threads have ended.
    virtual ~BatteryManager();
    BatteryManager(const BatteryManager&) = delete;
    BatteryManager& operator=(const BatteryManager&) = delete;

    void notify(int type, int value) override;

    // 0 battery, 1 mains, 2 unknown.
    int getPowerSourceStatus(bool refresh);
    // 0 to 100, 255 when the system does not know, -1 when it cannot be read.
    int getPercentBatteryLife(bool refresh);
    // The last valid remaining time in seconds.
    std::uint32_t getSecBatteryLifeTimeRemaining();
    bool isBatteryPresent() const { return m_batteryPresent.load(std::memory_order_relaxed); }

private:
    // The pool the race update task gives it; nothing is allocated yet.
    [[maybe_unused]] vorn::VoIAllocPool* m_pool;
    // Written by the polling threads, read by the game.
    std::atomic<int> m_powerSourceStatus{kUnknown};
    std::atomic<bool> m_batteryPresent{false};
    std::atomic<int> m_percentBatteryLife{-1};
    std::atomic<std::uint32_t> m_secBatteryLifeTimeRemaining{0};
    // Last, so that its threads have ended before the values they write go.
    PowerInfo m_powerInfo;
};

}  // namespace voRacing

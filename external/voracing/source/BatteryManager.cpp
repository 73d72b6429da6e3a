#include "BatteryManager.h"

namespace voRacing {

namespace {

// No system battery, as the battery flag says it.
constexpr BYTE kNoSystemBattery = 128;
// The system reports an unknown remaining time as the largest 32-bit value;
// anything from a day on is taken as unknown.
constexpr DWORD kUnknownTime = 90000;

int powerSource(bool read, const SYSTEM_POWER_STATUS& status) {
    if (!read) return BatteryManager::kUnknown;
    if (status.ACLineStatus == 1) return BatteryManager::kMains;
    if (status.ACLineStatus == 0) return BatteryManager::kBattery;
    return BatteryManager::kUnknown;
}

}  // namespace

BatteryManager::BatteryManager(vorn::VoIAllocPool* pool) : m_pool(pool) {
    SYSTEM_POWER_STATUS status{};
    bool read = m_powerInfo.readStatus(status);
    m_powerSourceStatus.store(powerSource(read, status));
    read = m_powerInfo.readStatus(status);
    m_batteryPresent.store(read && status.BatteryFlag != kNoSystemBattery);
    read = m_powerInfo.readStatus(status);
    m_percentBatteryLife.store(read ? status.BatteryLifePercent : -1);
    m_powerInfo.Start(PowerInfo::kPowerSource, this, 0, kPollIntervalMs);
    m_powerInfo.Start(PowerInfo::kBatteryCharge, this, 0, kPollIntervalMs);
}

BatteryManager::~BatteryManager() {
    m_powerInfo.Stop(PowerInfo::kPowerSource);
    m_powerInfo.Stop(PowerInfo::kBatteryCharge);
}

void BatteryManager::notify(int type, int value) {
    if (type == PowerInfo::kBatteryCharge) {
        m_percentBatteryLife.store(value);
    } else if (type == PowerInfo::kPowerSource) {
        m_powerSourceStatus.store(value == 0 ? kBattery : value == 1 ? kMains : kUnknown);
    }
}

int BatteryManager::getPowerSourceStatus(bool refresh) {
    if (refresh) {
        SYSTEM_POWER_STATUS status{};
        const bool read = m_powerInfo.readStatus(status);
        m_powerSourceStatus.store(powerSource(read, status));
    }
    return m_powerSourceStatus.load();
}

int BatteryManager::getPercentBatteryLife(bool refresh) {
    if (refresh) {
        SYSTEM_POWER_STATUS status{};
        const bool read = m_powerInfo.readStatus(status);
        m_percentBatteryLife.store(read ? status.BatteryLifePercent : -1);
    }
    return m_percentBatteryLife.load();
}

std::uint32_t BatteryManager::getSecBatteryLifeTimeRemaining() {
    SYSTEM_POWER_STATUS status{};
    if (m_powerInfo.readStatus(status) && status.BatteryLifeTime < kUnknownTime)
        m_secBatteryLifeTimeRemaining.store(status.BatteryLifeTime);
    return m_secBatteryLifeTimeRemaining.load();
}

}  // namespace voRacing

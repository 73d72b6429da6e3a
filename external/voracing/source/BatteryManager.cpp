#include "BatteryManager.h"

namespace voRacing {

BatteryManager::BatteryManager(vorn::VoIAllocPool* pool) : m_pool(pool) {}
BatteryManager::~BatteryManager() = default;
void BatteryManager::notify(int, int) {}
int BatteryManager::getPowerSourceStatus(bool) { return m_powerSourceStatus.load(); }
int BatteryManager::getPercentBatteryLife(bool) { return m_percentBatteryLife.load(); }
std::uint32_t BatteryManager::getSecBatteryLifeTimeRemaining() { return m_secBatteryLifeTimeRemaining.load(); }

}  // namespace voRacing

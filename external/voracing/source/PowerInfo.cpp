#include "PowerInfo.h"

PowerInfo::PowerInfo() { InitializeCriticalSection(&m_criticalSection); }

PowerInfo::~PowerInfo() { DeleteCriticalSection(&m_criticalSection); }

void PowerInfo::Start(int, Notifiable*, int, std::uint32_t) {}
void PowerInfo::Stop(int) {}

bool PowerInfo::readStatus(SYSTEM_POWER_STATUS& status) {
    EnterCriticalSection(&m_criticalSection);
    const bool ok = GetSystemPowerStatus(&m_status) != FALSE;
    status = m_status;
    LeaveCriticalSection(&m_criticalSection);
    return ok;
}

#include "PowerInfo.h"

namespace {

std::atomic<PowerInfo::StatusReader> g_statusReader{nullptr};

struct ThreadStart {
    PowerInfo::Params* params;
    int type;
};

}  // namespace

PowerInfo::PowerInfo() {
    InitializeCriticalSection(&m_criticalSection);
    m_quitEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

PowerInfo::~PowerInfo() {
    for (auto& quit : m_quit) quit.store(true, std::memory_order_release);
    if (m_quitEvent) SetEvent(m_quitEvent);
    for (HANDLE& thread : m_threads) {
        if (!thread) continue;
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        thread = nullptr;
    }
    if (m_quitEvent) CloseHandle(m_quitEvent);
    DeleteCriticalSection(&m_criticalSection);
}

void PowerInfo::setStatusReader(StatusReader reader) { g_statusReader.store(reader); }

bool PowerInfo::read(SYSTEM_POWER_STATUS& status) {
    const StatusReader reader = g_statusReader.load();
    return (reader ? reader(&status) : GetSystemPowerStatus(&status)) != FALSE;
}

bool PowerInfo::readStatus(SYSTEM_POWER_STATUS& status) {
    EnterCriticalSection(&m_criticalSection);
    const bool ok = read(m_status);
    status = m_status;
    LeaveCriticalSection(&m_criticalSection);
    return ok;
}

void PowerInfo::Start(int type, Notifiable* notifiable, int threshold, std::uint32_t intervalMs) {
    if (type < 0 || type >= kNumTypes) return;
    EnterCriticalSection(&m_criticalSection);
    m_params[type] = Params{this, notifiable, threshold, intervalMs};
    m_enabled[type] = true;
    const bool start = !m_threads[type] && !m_quit[type].load();
    LeaveCriticalSection(&m_criticalSection);
    if (!start) return;
    // The thread takes its parameters from its own block; the type travels
    // in the block's position.
    m_threads[type] = CreateThread(nullptr, 0, &PowerInfo::threadMain, &m_params[type], 0, nullptr);
}

void PowerInfo::Stop(int type) {
    if (type < 0 || type >= kNumTypes) return;
    EnterCriticalSection(&m_criticalSection);
    m_enabled[type] = false;
    LeaveCriticalSection(&m_criticalSection);
}

void PowerInfo::pause(std::uint32_t intervalMs) { WaitForSingleObject(m_quitEvent, intervalMs); }

bool PowerInfo::enabledParams(int type, Params& params) {
    EnterCriticalSection(&m_criticalSection);
    const bool enabled = m_enabled[type];
    params = m_params[type];
    LeaveCriticalSection(&m_criticalSection);
    return enabled;
}

DWORD WINAPI PowerInfo::threadMain(void* parameter) {
    auto* block = static_cast<Params*>(parameter);
    PowerInfo* owner = block->owner;
    const int type = static_cast<int>(block - owner->m_params);
    owner->m_threadRunning[type].store(true);
    if (type == kLowBattery)
        owner->runLowBattery();
    else
        owner->runChange(type);
    owner->m_threadRunning[type].store(false);
    return 0;
}

// A later Start may change the block: each round takes it afresh.
void PowerInfo::runLowBattery() {
    Params params{};
    while (!quitting(kLowBattery)) {
        while (enabledParams(kLowBattery, params) && !quitting(kLowBattery)) {
            SYSTEM_POWER_STATUS status{};
            if (!read(status)) return;
            if (status.BatteryLifePercent <= params.threshold) {
                if (params.notifiable) params.notifiable->notify(kLowBattery, params.threshold);
                pause(params.intervalMs);
                break;
            }
            pause(params.intervalMs);
        }
        pause(params.intervalMs);
    }
}

void PowerInfo::runChange(int type) {
    const auto watched = [type](const SYSTEM_POWER_STATUS& status) {
        return type == kPowerSource ? status.ACLineStatus : status.BatteryLifePercent;
    };
    Params params{};
    enabledParams(type, params);
    while (!quitting(type)) {
        SYSTEM_POWER_STATUS status{};
        if (!read(status)) return;
        int remembered = watched(status);
        while (enabledParams(type, params) && !quitting(type)) {
            if (!read(status)) return;
            const int value = watched(status);
            if (value != remembered && params.notifiable) params.notifiable->notify(type, value);
            pause(params.intervalMs);
            remembered = value;
        }
        pause(params.intervalMs);
    }
}

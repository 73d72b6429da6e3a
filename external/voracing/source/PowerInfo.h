#pragma once
// Polls the system power status on threads of its own and reports changes
// to a listener: the battery against a threshold, the power source and the
// battery charge.

#include <atomic>
#include <cstdint>

#include "TovrashWindows.h"

class Notifiable {
public:
    virtual void notify(int type, int value) = 0;

protected:
    ~Notifiable() = default;
};

class PowerInfo {
public:
    enum Type { kLowBattery = 0, kPowerSource = 1, kBatteryCharge = 2, kNumTypes = 3 };
    // Where the status comes from: the system's GetSystemPowerStatus unless
    // replaced (tests stand in for a machine with a battery).
    using StatusReader = BOOL (*)(SYSTEM_POWER_STATUS* status);

    PowerInfo();
    // Asks every thread to quit and waits for each started one.
    virtual ~PowerInfo();
    PowerInfo(const PowerInfo&) = delete;
    PowerInfo& operator=(const PowerInfo&) = delete;

    // Enables the type's polling and starts its thread once; other types
    // are ignored.
    virtual void Start(int type, Notifiable* notifiable, int threshold, std::uint32_t intervalMs);
    // The thread keeps idling until destruction.
    virtual void Stop(int type);

    // Reads the status into the owner's record under the lock; false when
    // the system cannot say.
    bool readStatus(SYSTEM_POWER_STATUS& status);

    // Null restores the system's reader.
    static void setStatusReader(StatusReader reader);

    struct Params {
        PowerInfo* owner;
        Notifiable* notifiable;
        int threshold;
        std::uint32_t intervalMs;
    };

private:
    static DWORD WINAPI threadMain(void* parameter);
    static bool read(SYSTEM_POWER_STATUS& status);
    void runLowBattery();
    void runChange(int type);
    // The enabled flag, and the type's block as it stands.
    bool enabledParams(int type, Params& params);
    bool quitting(int type) const { return m_quit[type].load(std::memory_order_acquire); }
    // Sleeps for the interval, or less when asked to quit.
    void pause(std::uint32_t intervalMs);

    SYSTEM_POWER_STATUS m_status{};
    Params m_params[kNumTypes]{};
    CRITICAL_SECTION m_criticalSection;
    bool m_enabled[kNumTypes]{};
    HANDLE m_threads[kNumTypes]{};
    std::atomic<bool> m_threadRunning[kNumTypes]{};
    std::atomic<bool> m_quit[kNumTypes]{};
    // Set once at destruction: cuts the threads' sleeps short.
    HANDLE m_quitEvent = nullptr;
};

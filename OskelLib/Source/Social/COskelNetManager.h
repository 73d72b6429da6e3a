#pragma once
// The shell's manager of the porting maker's online services: one per
// process, made by the Mac game object's online-services step and ended at
// shutdown. It owns the core's start and end and listens to its user
// service. Sign-in itself needs the services, which this system does not
// have: nobody is logged in, so no operation ever starts and the manager is
// never busy.

#include <atomic>

#include "Dizi/NBroadcaster.h"
#include "Social/OskelNetCore.h"

class COskelNetManager : public NBroadcaster, public NListener {
public:
    // Starts the core and makes the manager; a second call does nothing.
    static void Create(const OskelNetDelivery_t& delivery);
    // Ends the manager and then the core; nothing when there is none.
    static void Destroy();
    static COskelNetManager* GetInstance() { return sInstance.load(); }

    bool IsBusy() const { return mBusy.load(); }
    const OskelNetDelivery_t& GetDelivery() const { return mDelivery; }
    void StartUpdaterThread() {}
    void StopUpdaterThread() {}
    // Logs out and waits at most `timeout` seconds; at once when nobody is
    // logged in.
    void LogoutAndWait(double timeout);

    void DoMessage(NBroadcastMsg, const void*) override {}

private:
    explicit COskelNetManager(const OskelNetDelivery_t& delivery) : mDelivery(delivery) {}
    ~COskelNetManager() override;

    static std::atomic<COskelNetManager*> sInstance;
    std::atomic<bool> mBusy{false};
    OskelNetDelivery_t mDelivery;
};

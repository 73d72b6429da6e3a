#pragma once
// Waitable handle objects (events, mutexes, semaphores, threads) and the
// alarms that let one private event stand for many objects in a wait-any.

#include <pthread.h>

#include <atomic>
#include <vector>

#include "Dizi/NSpinLock.h"
#include "System/CHObject.h"

namespace Tovrash {

// Seconds of a monotonic clock, and the absolute time for a condition
// variable made with CHMakeCondition (which waits on that clock).
double CHNow();
timespec CHDeadline(double seconds);
bool CHMakeCondition(pthread_cond_t* condition);
// For tests: the calling thread's next CHMakeCondition fails.
void _FailNextConditionForTesting();

class CHSyncObject : public CHObject {
public:
    static constexpr int kAlarmIDNone = -1;

    CHSyncObject(HandleType type, const NString& name);
    ~CHSyncObject() override;

    // Whether the caller acquired the object within `seconds` (0 polls, -1
    // waits for ever).
    virtual bool Wait(double seconds) = 0;
    virtual void AlarmTriggered(int index, CHSyncObject* source);
    // Undoes one successful Wait of the calling thread, so that a wait-all
    // that cannot complete keeps nothing.
    virtual void GiveBack() {}

    void LockSelf() { pthread_mutex_lock(&mLock); }
    void UnlockSelf() { pthread_mutex_unlock(&mLock); }
    pthread_mutex_t* GetMutex() { return &mLock; }

    // This object (a waiter) watches `source`; a change of the source that
    // can make it available calls AlarmTriggered(index, source) once, until
    // ResetAlarms.
    void AddAlarm(CHSyncObject* source, int index);
    // Removes the alarm on `source`, or every alarm when it is null.
    void RemoveAlarm(CHSyncObject* source);
    void ResetAlarms();
    // Marks the alarm on `source` as already delivered, so that a change the
    // waiter makes itself does not wake it.
    void MuteAlarm(CHSyncObject* source);
    // Called by a source after every change that can make it available.
    void TriggerAlarm();

    static bool IsSyncType(HandleType type);
    static bool IsSyncObject(const void* pointer);
    // The live waitable behind a handle with one reference, or null.
    static CHSyncObject* RetainSyncHandle(const void* handle);

protected:
    pthread_mutex_t mLock;

private:
    struct AlarmInfo {
        int index;
        bool triggered;
        CHSyncObject* source;
    };
    std::vector<AlarmInfo> mAlarms;
    // Sources being let go by RemoveAlarm; kept so its capacity is reused.
    std::vector<CHSyncObject*> mRemoving;
    NSpinLock mAlarmLock;
    std::vector<CHSyncObject*> mWatchers;
};

class CHEvent : public CHSyncObject {
public:
    CHEvent(const NString& name, bool manualReset, bool initialState);
    ~CHEvent() override;

    bool Wait(double seconds) override;
    void AlarmTriggered(int index, CHSyncObject*) override { SetEvent(index); }
    void GiveBack() override;

    void Set() { SetEvent(kAlarmIDNone); }
    void SetEvent(int index);
    void Reset();
    // Copies up to `capacity` alarm indices delivered with the last successful
    // Wait into `out` and empties the list; gives the count copied. No
    // allocation: a warm wait allocates nothing.
    int TakeDeliveredAlarms(int* out, int capacity);
    bool IsManualReset() const { return mManualReset; }
    bool IsValid() const { return mValid; }
    // A snapshot without the lock: lets an owner whose data has a lock of its
    // own skip setting an event that is still set.
    bool IsSignalled() const { return mSignalled.load(std::memory_order_acquire) != 0; }

private:
    pthread_cond_t mCondition;
    bool mValid;
    bool mManualReset;
    std::vector<int> mDelivered;
    std::vector<int> mPending;
    std::atomic<int> mSignalled;  // written under the own lock
    std::atomic<int> mWaiters{0};
};

class CHMutex : public CHSyncObject {
public:
    CHMutex(const NString& name, bool initialOwner);

    bool Wait(double seconds) override { return Lock(seconds); }
    void GiveBack() override { Unlock(); }

    bool Lock(double seconds);
    // False when the caller does not hold the mutex (nothing changes then).
    bool Unlock();

private:
    // Owner and depth, so that a release by another thread is refused before
    // it reaches pthread.
    std::atomic<pthread_t> mOwner{0};
    int mDepth = 0;
};

class CHSemaphore : public CHSyncObject {
public:
    CHSemaphore(const NString& name, long initial, long maximum);
    ~CHSemaphore() override;

    bool Wait(double seconds) override;
    void GiveBack() override;

    // 0 on success, otherwise a Win32 error: ERROR_INVALID_HANDLE when the
    // semaphore is not valid, ERROR_INVALID_PARAMETER for n below 1 and
    // ERROR_TOO_MANY_POSTS when the count would pass the maximum (the count
    // is then unchanged).
    int Increment(long n, long* previousOut);
    bool IsValid() const { return mValid; }
    long GetCount();

private:
    pthread_cond_t mCondition;
    long mCount;
    long mMaximum;
    bool mValid;
};

}  // namespace Tovrash

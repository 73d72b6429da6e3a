#include "Threads/CHSyncObject.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>

#include "Tovrash/WinError.h"

namespace Tovrash {

// ---- Clock and helpers -------------------------------------------------------

double CHNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

static timespec AddSeconds(clockid_t clock, double seconds) {
    timespec now;
    clock_gettime(clock, &now);
    if (!(seconds > 0)) return now;
    if (seconds > 1e9) seconds = 1e9;  // far enough; keeps time_t arithmetic sane
    double whole = std::floor(seconds);
    timespec result;
    result.tv_sec = now.tv_sec + static_cast<time_t>(whole);
    long nanoseconds = now.tv_nsec + static_cast<long>((seconds - whole) * 1e9);
    if (nanoseconds >= 1000000000L) {
        nanoseconds -= 1000000000L;
        ++result.tv_sec;
    }
    result.tv_nsec = nanoseconds;
    return result;
}

timespec CHDeadline(double seconds) { return AddSeconds(CLOCK_MONOTONIC, seconds); }

namespace {
thread_local bool tFailNextCondition = false;
}

void _FailNextConditionForTesting() { tFailNextCondition = true; }

bool CHMakeCondition(pthread_cond_t* condition) {
    if (tFailNextCondition) {
        tFailNextCondition = false;
        return false;
    }
    pthread_condattr_t attributes;
    if (pthread_condattr_init(&attributes) != 0) return false;
    // A monotonic clock, so that setting the wall clock neither stretches
    // nor cuts a time-out.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    bool made = pthread_cond_init(condition, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
    return made;
}

static bool IsForever(double seconds) { return seconds == -1.0; }

// Waits on `condition` (with `mutex` held) until `ready()` or the time-out;
// gives ready().
template <typename Ready>
static bool WaitCondition(pthread_cond_t* condition, pthread_mutex_t* mutex, double seconds, Ready ready) {
    if (ready()) return true;
    if (IsForever(seconds)) {
        while (!ready()) pthread_cond_wait(condition, mutex);
        return true;
    }
    if (!(seconds > 0)) return false;
    timespec deadline = CHDeadline(seconds);
    while (!ready()) {
        if (pthread_cond_timedwait(condition, mutex, &deadline) == ETIMEDOUT) break;
    }
    return ready();
}

// ---- CHSyncObject -----------------------------------------------------------

CHSyncObject::CHSyncObject(HandleType type, const NString& name) : CHObject(type, name) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes,
                              type == kHandleMutex ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_DEFAULT);
    pthread_mutex_init(&mLock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CHSyncObject::~CHSyncObject() {
    RemoveAlarm(nullptr);
    pthread_mutex_destroy(&mLock);
}

void CHSyncObject::AlarmTriggered(int, CHSyncObject*) {}

void CHSyncObject::AddAlarm(CHSyncObject* source, int index) {
    // Never hold the waiter's alarm lock while taking the source's:
    // TriggerAlarm takes them the other way round.
    {
        NSpinLockHold hold(mAlarmLock);
        mAlarms.push_back({index, false, source});
    }
    NSpinLockHold hold(source->mAlarmLock);
    source->mWatchers.push_back(this);
}

void CHSyncObject::RemoveAlarm(CHSyncObject* source) {
    // Only the waiter that owns these alarms removes them, so the scratch
    // list is its own.
    std::vector<CHSyncObject*>& sources = mRemoving;
    sources.clear();
    {
        NSpinLockHold hold(mAlarmLock);
        if (source) {
            auto found = std::find_if(mAlarms.begin(), mAlarms.end(),
                                      [source](const AlarmInfo& alarm) { return alarm.source == source; });
            if (found == mAlarms.end()) return;
            mAlarms.erase(found);
            sources.push_back(source);
        } else {
            for (const AlarmInfo& alarm : mAlarms) sources.push_back(alarm.source);
            mAlarms.clear();
        }
    }
    for (CHSyncObject* watched : sources) {
        NSpinLockHold hold(watched->mAlarmLock);
        auto found = std::find(watched->mWatchers.begin(), watched->mWatchers.end(), this);
        if (found != watched->mWatchers.end()) watched->mWatchers.erase(found);
    }
}

void CHSyncObject::ResetAlarms() {
    NSpinLockHold hold(mAlarmLock);
    for (AlarmInfo& alarm : mAlarms) alarm.triggered = false;
}

void CHSyncObject::MuteAlarm(CHSyncObject* source) {
    NSpinLockHold hold(mAlarmLock);
    for (AlarmInfo& alarm : mAlarms) {
        if (alarm.source == source) {
            alarm.triggered = true;
            return;
        }
    }
}

void CHSyncObject::TriggerAlarm() {
    NSpinLockHold hold(mAlarmLock);
    for (CHSyncObject* watcher : mWatchers) {
        int index = kAlarmIDNone;
        bool fire = false;
        {
            NSpinLockHold holdWatcher(watcher->mAlarmLock);
            for (AlarmInfo& alarm : watcher->mAlarms) {
                if (alarm.source != this) continue;
                if (!alarm.triggered) {
                    alarm.triggered = true;
                    index = alarm.index;
                    fire = true;
                }
                break;
            }
        }
        if (fire && index != kAlarmIDNone) watcher->AlarmTriggered(index, this);
    }
}

bool CHSyncObject::IsSyncType(HandleType type) {
    return type == kHandleEvent || type == kHandleMutex || type == kHandleSemaphore || type == kHandleThread;
}

bool CHSyncObject::IsSyncObject(const void* pointer) {
    CHObject* object = CHObject::RetainHandle(pointer);
    if (!object) return false;
    bool waitable = IsSyncType(object->GetType());
    object->Release();
    return waitable;
}

CHSyncObject* CHSyncObject::RetainSyncHandle(const void* handle) {
    CHObject* object = CHObject::RetainHandle(handle);
    if (!object) return nullptr;
    if (!IsSyncType(object->GetType())) {
        object->Release();
        return nullptr;
    }
    return static_cast<CHSyncObject*>(object);
}

// ---- CHEvent ----------------------------------------------------------------

CHEvent::CHEvent(const NString& name, bool manualReset, bool initialState)
    : CHSyncObject(kHandleEvent, name), mManualReset(manualReset), mSignalled(initialState ? 1 : 0) {
    mValid = CHMakeCondition(&mCondition);
}

CHEvent::~CHEvent() {
    if (mValid) pthread_cond_destroy(&mCondition);
}

bool CHEvent::Wait(double seconds) {
    mWaiters.fetch_add(1, std::memory_order_acq_rel);
    LockSelf();
    bool signalled = WaitCondition(&mCondition, &mLock, seconds,
                                   [this] { return mSignalled.load(std::memory_order_relaxed) != 0; });
    if (signalled) {
        // Swapped, not moved, so both lists keep their capacity.
        mDelivered.swap(mPending);
        mPending.clear();
        if (!mManualReset) mSignalled.store(0, std::memory_order_release);
    }
    UnlockSelf();
    mWaiters.fetch_sub(1, std::memory_order_acq_rel);
    return signalled;
}

void CHEvent::SetEvent(int index) {
    LockSelf();
    if (index != kAlarmIDNone && std::find(mPending.begin(), mPending.end(), index) == mPending.end()) {
        mPending.push_back(index);
    }
    bool raised = mSignalled.load(std::memory_order_relaxed) == 0;
    mSignalled.store(1, std::memory_order_release);
    UnlockSelf();
    if (!raised) return;
    // Woken and told outside the own lock, so that a woken waiter does not
    // run straight into the lock this thread still holds.
    if (mManualReset) {
        pthread_cond_broadcast(&mCondition);
    } else {
        pthread_cond_signal(&mCondition);
    }
    TriggerAlarm();
}

void CHEvent::GiveBack() {
    if (!mManualReset) Set();
}

void CHEvent::Reset() {
    if (!mManualReset) {
        // Let a thread already woken for the signal take it first.
        for (;;) {
            if (mWaiters.load(std::memory_order_acquire) <= 0) break;
            LockSelf();
            bool stillSignalled = mSignalled.load(std::memory_order_relaxed) != 0;
            UnlockSelf();
            if (!stillSignalled) break;
            usleep(10);
        }
    }
    LockSelf();
    mSignalled.store(0, std::memory_order_release);
    mPending.clear();
    mDelivered.clear();
    UnlockSelf();
}

int CHEvent::TakeDeliveredAlarms(int* out, int capacity) {
    LockSelf();
    int count = 0;
    for (int index : mDelivered) {
        if (count == capacity) break;
        out[count++] = index;
    }
    mDelivered.clear();
    UnlockSelf();
    return count;
}

// ---- CHMutex ----------------------------------------------------------------

CHMutex::CHMutex(const NString& name, bool initialOwner) : CHSyncObject(kHandleMutex, name) {
    if (initialOwner) Lock(-1);
}

bool CHMutex::Lock(double seconds) {
    int result;
    if (IsForever(seconds)) {
        result = pthread_mutex_lock(&mLock);
    } else if (!(seconds > 0)) {
        result = pthread_mutex_trylock(&mLock);
    } else {
        // Sleeps in the kernel until the owner lets go or the time is up.
        timespec deadline = AddSeconds(CLOCK_REALTIME, seconds);
        result = pthread_mutex_timedlock(&mLock, &deadline);
    }
    if (result != 0) return false;
    if (++mDepth == 1) mOwner.store(pthread_self(), std::memory_order_release);
    // A held mutex outlives the closing of its handles.
    Retain();
    return true;
}

bool CHMutex::Unlock() {
    if (!pthread_equal(mOwner.load(std::memory_order_acquire), pthread_self())) return false;
    if (--mDepth == 0) mOwner.store(0, std::memory_order_release);
    pthread_mutex_unlock(&mLock);
    TriggerAlarm();
    Release();
    return true;
}

// ---- CHSemaphore ------------------------------------------------------------

CHSemaphore::CHSemaphore(const NString& name, long initial, long maximum)
    : CHSyncObject(kHandleSemaphore, name),
      mCount(initial < 0 ? 0x7FFFFFFF : initial),
      mMaximum(maximum < 0 ? 0x7FFFFFFF : maximum) {
    mValid = CHMakeCondition(&mCondition);
}

CHSemaphore::~CHSemaphore() {
    if (mValid) pthread_cond_destroy(&mCondition);
}

bool CHSemaphore::Wait(double seconds) {
    if (!mValid) return false;
    LockSelf();
    bool acquired = WaitCondition(&mCondition, &mLock, seconds, [this] { return mCount > 0; });
    if (acquired) --mCount;
    UnlockSelf();
    return acquired;
}

void CHSemaphore::GiveBack() {
    LockSelf();
    ++mCount;
    UnlockSelf();
    pthread_cond_broadcast(&mCondition);
    TriggerAlarm();
}

int CHSemaphore::Increment(long n, long* previousOut) {
    if (!mValid) return static_cast<int>(ERROR_INVALID_HANDLE);
    if (n < 1) return static_cast<int>(ERROR_INVALID_PARAMETER);
    LockSelf();
    if (mCount + n > mMaximum) {
        UnlockSelf();
        return static_cast<int>(ERROR_TOO_MANY_POSTS);
    }
    if (previousOut) *previousOut = mCount;
    mCount += n;
    UnlockSelf();
    pthread_cond_broadcast(&mCondition);
    TriggerAlarm();
    return 0;
}

long CHSemaphore::GetCount() {
    LockSelf();
    long count = mCount;
    UnlockSelf();
    return count;
}

}  // namespace Tovrash

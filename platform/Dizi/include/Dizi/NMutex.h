#pragma once
#include <pthread.h>

#include "Dizi/NTimeUtilities.h"
#include "Dizi/NUncopyable.h"

// Recursive mutex: the owning thread may lock it again; each Lock needs its
// Unlock.
class NMutex : public NUncopyable {
public:
    NMutex();
    virtual ~NMutex();

    // Waits at most `waitFor` seconds (kNTimeForever: no limit, kNTimeNone:
    // try once). Returns true when the lock is held.
    bool Lock(NTime waitFor = kNTimeForever);
    void Unlock();

private:
    pthread_mutex_t mMutex;
};

// Holds an NMutex for its scope.
class NMutexLock : public NUncopyable {
public:
    explicit NMutexLock(NMutex& mutex) : mMutex(&mutex) { mMutex->Lock(); }
    explicit NMutexLock(NMutex* mutex) : mMutex(mutex) {
        if (mMutex) mMutex->Lock();
    }
    ~NMutexLock() {
        if (mMutex) mMutex->Unlock();
    }

private:
    NMutex* mMutex;
};

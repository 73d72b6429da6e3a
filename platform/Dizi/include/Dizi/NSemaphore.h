#pragma once
#include <pthread.h>

#include <cstddef>

#include "Dizi/NTimeUtilities.h"
#include "Dizi/NUncopyable.h"

// Counting semaphore.
class NSemaphore : public NUncopyable {
public:
    explicit NSemaphore(std::size_t initialCount = 0);
    virtual ~NSemaphore();

    // Takes one unit, waiting at most `waitFor` seconds (kNTimeForever: no
    // limit, kNTimeNone: poll once). True when a unit was taken.
    bool Wait(NTime waitFor = kNTimeForever);

    // Adds `count` units, waking as many waiters.
    void Signal(std::size_t count = 1);

private:
    pthread_mutex_t mLock;
    pthread_cond_t mCondition;
    std::size_t mCount;
};

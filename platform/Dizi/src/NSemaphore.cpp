#include "Dizi/NSemaphore.h"

#include <errno.h>
#include <time.h>

#include <cmath>

NSemaphore::NSemaphore(std::size_t initialCount) : mCount(initialCount) {
    pthread_mutex_init(&mLock, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&mCondition, &attr);
    pthread_condattr_destroy(&attr);
}

NSemaphore::~NSemaphore() {
    pthread_cond_destroy(&mCondition);
    pthread_mutex_destroy(&mLock);
}

bool NSemaphore::Wait(NTime waitFor) {
    pthread_mutex_lock(&mLock);
    if (mCount == 0 && waitFor == kNTimeForever) {
        while (mCount == 0) pthread_cond_wait(&mCondition, &mLock);
    } else if (mCount == 0 && waitFor > kNTimeNone) {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        double whole = 0;
        const double fraction = std::modf(waitFor, &whole);
        deadline.tv_sec += static_cast<time_t>(whole);
        deadline.tv_nsec += static_cast<long>(fraction * 1e9);
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        while (mCount == 0) {
            if (pthread_cond_timedwait(&mCondition, &mLock, &deadline) == ETIMEDOUT) break;
        }
    }
    const bool taken = mCount > 0;
    if (taken) --mCount;
    pthread_mutex_unlock(&mLock);
    return taken;
}

void NSemaphore::Signal(std::size_t count) {
    if (count == 0) return;
    pthread_mutex_lock(&mLock);
    mCount += count;
    if (count == 1)
        pthread_cond_signal(&mCondition);
    else
        pthread_cond_broadcast(&mCondition);
    pthread_mutex_unlock(&mLock);
}

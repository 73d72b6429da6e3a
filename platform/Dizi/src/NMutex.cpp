#include "Dizi/NMutex.h"

#include <errno.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

NMutex::NMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (pthread_mutex_init(&mMutex, &attr) != 0) {
        std::fprintf(stderr, "NMutex: cannot create a mutex\n");
        std::abort();
    }
    pthread_mutexattr_destroy(&attr);
}

NMutex::~NMutex() { pthread_mutex_destroy(&mMutex); }

bool NMutex::Lock(NTime waitFor) {
    if (waitFor == kNTimeForever) return pthread_mutex_lock(&mMutex) == 0;
    if (waitFor <= kNTimeNone) return pthread_mutex_trylock(&mMutex) == 0;
    // pthread_mutex_timedlock measures against CLOCK_REALTIME.
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    double whole = 0;
    const double fraction = std::modf(waitFor, &whole);
    deadline.tv_sec += static_cast<time_t>(whole);
    deadline.tv_nsec += static_cast<long>(fraction * 1e9);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return pthread_mutex_timedlock(&mMutex, &deadline) == 0;
}

void NMutex::Unlock() { pthread_mutex_unlock(&mMutex); }

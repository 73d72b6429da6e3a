#include "Dizi/NThreadUtilities.h"

#include <pthread.h>

#include "Dispatch/Dispatch.h"
#include "System/ThreadPriority.h"

namespace {
void* RunDetached(void* functor) {
    platform::system::RegisterCurrentThread();
    auto* work = static_cast<NFunctor*>(functor);
    (*work)();
    delete work;
    return nullptr;
}
}  // namespace

bool NThreadUtilities::DetachFunctor(const NFunctor& functor) {
    auto* work = new NFunctor(functor);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attr, &RunDetached, work);
    pthread_attr_destroy(&attr);
    if (error != 0) {
        delete work;
        return false;
    }
    return true;
}

void NThreadUtilities::DelayFunctor(const NFunctor& functor, NTime delay) {
    if (!functor) return;
    const auto nanoseconds = delay > kNTimeNone ? static_cast<std::int64_t>(delay * 1e9) : 0;
    if (nanoseconds == 0)
        dispatch_async(dispatch_get_main_queue(), functor);
    else
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, nanoseconds), dispatch_get_main_queue(), functor);
}

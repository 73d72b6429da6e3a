#include "System/ThreadPriority.h"

#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "System/Thread.h"

namespace platform::system {
namespace {

struct ThreadRecord {
    long tid;
    int priority;
};

// pthread_t values are reused once a thread ends, so an entry lives exactly
// as long as its thread (removed by the thread-local guard below).
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}
std::map<pthread_t, ThreadRecord>& Registry() {
    static auto* registry = new std::map<pthread_t, ThreadRecord>();  // outlives thread exits at shutdown
    return *registry;
}

struct RegistrationGuard {
    pthread_t self = pthread_self();
    bool registered = false;
    ~RegistrationGuard() {
        if (!registered) return;
        std::lock_guard lock(RegistryLock());
        Registry().erase(self);
    }
};
thread_local RegistrationGuard tRegistration;

int ReadNice(long tid) {
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return errno == 0 ? nice : 0;
}

// Sets the thread's nice value, or the nearest one the process may take.
int ApplyNice(long tid, int wanted) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), wanted) == 0) return 0;
    int error = errno;
    if (error != EACCES && error != EPERM) return error;
    // Raising needs RLIMIT_NICE: the lowest nice value allowed is 20 - limit.
    rlimit limit{};
    int floor = 20;
    if (getrlimit(RLIMIT_NICE, &limit) == 0)
        floor = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 40 ? -20 : 20 - static_cast<int>(limit.rlim_cur);
    const int reachable = wanted < floor ? floor : wanted;
    if (reachable < ReadNice(tid)) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), reachable);
    return 0;  // the thread now has the highest priority Linux allows it
}

}  // namespace

bool IsMainThread() {
    return CurrentKernelThreadId() == static_cast<long>(getpid());
}

void RegisterCurrentThread() {
    if (tRegistration.registered) return;
    std::lock_guard lock(RegistryLock());
    Registry()[pthread_self()] = ThreadRecord{CurrentKernelThreadId(), kSchedulingPriorityNormal};
    tRegistration.registered = true;
}

long KernelThreadIdOf(pthread_t thread) {
    if (pthread_equal(thread, pthread_self())) return CurrentKernelThreadId();
    std::lock_guard lock(RegistryLock());
    auto it = Registry().find(thread);
    return it == Registry().end() ? -1 : it->second.tid;
}

int SchedulingPriorityMin(int policy) {
    if (policy == SCHED_FIFO || policy == SCHED_RR) return sched_get_priority_min(policy);
    return kSchedulingPriorityMin;
}

int SchedulingPriorityMax(int policy) {
    if (policy == SCHED_FIFO || policy == SCHED_RR) return sched_get_priority_max(policy);
    return kSchedulingPriorityMax;
}

int NiceValueForPriority(int priority) {
    int nice = (kSchedulingPriorityNormal - priority) * 5 / 4;
    if (nice < -20) nice = -20;
    if (nice > 19) nice = 19;
    return nice;
}

int GetThreadSchedulingPriority(pthread_t thread, int* policy, int* priority) {
    if (pthread_equal(thread, pthread_self())) RegisterCurrentThread();
    sched_param param{};
    int threadPolicy = SCHED_OTHER;
    int error = pthread_getschedparam(thread, &threadPolicy, &param);
    if (error != 0) return error;
    if (threadPolicy == SCHED_FIFO || threadPolicy == SCHED_RR) {
        if (policy) *policy = threadPolicy;
        if (priority) *priority = param.sched_priority;
        return 0;
    }
    std::lock_guard lock(RegistryLock());
    auto it = Registry().find(thread);
    if (it == Registry().end()) return ESRCH;
    if (policy) *policy = threadPolicy;
    if (priority) *priority = it->second.priority;
    return 0;
}

int SetThreadSchedulingPriority(pthread_t thread, int priority) {
    if (pthread_equal(thread, pthread_self())) RegisterCurrentThread();
    sched_param param{};
    int policy = SCHED_OTHER;
    int error = pthread_getschedparam(thread, &policy, &param);
    if (error != 0) return error;
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        param.sched_priority = priority;
        return pthread_setschedparam(thread, policy, &param);
    }
    long tid;
    {
        std::lock_guard lock(RegistryLock());
        auto it = Registry().find(thread);
        if (it == Registry().end()) return ESRCH;
        if (priority < kSchedulingPriorityMin || priority > kSchedulingPriorityMax) return EINVAL;
        it->second.priority = priority;
        tid = it->second.tid;
    }
    return ApplyNice(tid, NiceValueForPriority(priority));
}

}  // namespace platform::system

#include "Carbon/Threads/CPThread.h"

#include <errno.h>
#include <unistd.h>

#include <cmath>

#include "Dizi/NThread.h"
#include "Dizi/NTimeUtilities.h"
#include "System/Thread.h"
#include "System/ThreadPriority.h"

namespace {
constexpr unsigned long kMinimumStackSize = 8192;
constexpr time_t kFarFuture = 3155690000;

void InitFinishedState(pthread_mutex_t& lock, pthread_cond_t& condition) {
    pthread_mutex_init(&lock, nullptr);
    pthread_cond_init(&condition, nullptr);
}
}  // namespace

struct CPThread::Shared {
    Shared() {
        InitFinishedState(finishedLock, finishedCondition);
        // Error-checking, so that opening the gate from a thread other than
        // its creator fails instead of misbehaving.
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutex_init(&startGate, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~Shared() {
        pthread_cond_destroy(&finishedCondition);
        pthread_mutex_destroy(&finishedLock);
        pthread_mutex_destroy(&startGate);
    }

    pthread_mutex_t finishedLock;
    pthread_cond_t finishedCondition;
    bool finished = false;  // guarded by finishedLock
    void* result = nullptr;  // guarded by finishedLock
    bool registered = false;  // guarded by finishedLock; the thread is known to the system layer
    long kernelThreadId = -1;  // guarded by finishedLock
    bool abandoned = false;  // guarded by finishedLock; the object is gone

    pthread_mutex_t startGate;

    NMutex nameLock;
    NString pendingName{"CPThread"};  // guarded by nameLock
    NString name{"CPThread"};         // guarded by nameLock; the full name
    bool hasPendingName = true;       // guarded by nameLock
    pthread_t thread{};               // guarded by nameLock
    bool hasThread = false;           // guarded by nameLock

    ThreadFunction function = nullptr;
    void* userData = nullptr;
};

CPThread::CPThread() : mShared(std::make_shared<Shared>()) {}

CPThread::CPThread(ThreadFunction function, void* userData, bool startSuspended, unsigned long stackSize,
                   const char* name)
    : mShared(std::make_shared<Shared>()) {
    if (name != nullptr) {
        mShared->pendingName = name;
        mShared->name = name;
    }
    mShared->function = function;
    mShared->userData = userData;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0) {
        unsigned long size = stackSize < kMinimumStackSize ? kMinimumStackSize : stackSize;
        const unsigned long page = static_cast<unsigned long>(getpagesize());
        size = (size + page - 1) / page * page;
        // Linux's floor (16 KiB) is above ours.
        mStackSize = platform::system::ClampThreadStackSize(size);
        pthread_attr_setstacksize(&attr, mStackSize);
    }
    if (startSuspended) {
        pthread_mutex_lock(&mShared->startGate);
        mStartSuspended = true;
        mCreator = pthread_self();
    }
    auto* handOver = new std::shared_ptr<Shared>(mShared);
    NMutexLock lock(mShared->nameLock);
    if (pthread_create(&mThread, &attr, &CPThread::Start, handOver) == 0) {
        mState = kCreated;
        mShared->thread = mThread;
        mShared->hasThread = true;
    } else {
        delete handOver;
        if (startSuspended) {
            pthread_mutex_unlock(&mShared->startGate);
            mStartSuspended = false;
        }
    }
    pthread_attr_destroy(&attr);
}

CPThread::~CPThread() {
    if (mState != kCreated) return;
    bool finished;
    pthread_mutex_lock(&mShared->finishedLock);
    finished = mShared->finished;
    mShared->abandoned = true;
    pthread_mutex_unlock(&mShared->finishedLock);
    if (!finished) pthread_cancel(mThread);
    // A thread still held at the gate learns that it was abandoned and ends
    // without calling its function.
    if (mStartSuspended && pthread_equal(mCreator, pthread_self())) pthread_mutex_unlock(&mShared->startGate);
    pthread_detach(mThread);
}

void* CPThread::PThread_Entry(void* object) {
    if (object == nullptr) return reinterpret_cast<void*>(-1);
    return static_cast<CPThread*>(object)->Run();
}

void* CPThread::Start(void* handOver) {
    std::shared_ptr<Shared> shared = std::move(*static_cast<std::shared_ptr<Shared>*>(handOver));
    delete static_cast<std::shared_ptr<Shared>*>(handOver);
    return RunShared(shared);
}

void* CPThread::Run() { return RunShared(mShared); }

void* CPThread::RunShared(const std::shared_ptr<Shared>& shared) {
    platform::system::RegisterCurrentThread();
    pthread_mutex_lock(&shared->finishedLock);
    shared->kernelThreadId = platform::system::CurrentKernelThreadId();
    shared->registered = true;
    pthread_cond_broadcast(&shared->finishedCondition);
    pthread_mutex_unlock(&shared->finishedLock);

    // A thread created suspended waits here until Resume.
    pthread_mutex_lock(&shared->startGate);
    pthread_mutex_unlock(&shared->startGate);

    pthread_mutex_lock(&shared->finishedLock);
    const bool abandoned = shared->abandoned;
    pthread_mutex_unlock(&shared->finishedLock);
    if (abandoned) return nullptr;

    {
        NMutexLock lock(shared->nameLock);
        if (shared->hasPendingName) {
            NThread::SetName(shared->pendingName);
            shared->hasPendingName = false;
        }
    }

    bool detached = false;
    void* result = shared->function ? shared->function(shared->userData, detached) : nullptr;
    if (detached) return result;

    pthread_mutex_lock(&shared->finishedLock);
    shared->result = result;
    shared->finished = true;
    pthread_cond_broadcast(&shared->finishedCondition);
    pthread_mutex_unlock(&shared->finishedLock);
    return result;
}

int CPThread::Resume() {
    if (mStartSuspended) {
        // Only the creating thread holds the gate and can open it.
        if (!pthread_equal(mCreator, pthread_self())) return 1;
        if (pthread_mutex_unlock(&mShared->startGate) != 0) return 1;
        mStartSuspended = false;
        return 0;
    }
    // Linux threads have no suspend count: nothing is ever suspended here.
    return 0;
}

void* CPThread::Join(double timeout) {
    pthread_mutex_lock(&mShared->finishedLock);
    if (mState != kNoThread && !mShared->finished) {
        if (timeout == -1.0) {
            while (!mShared->finished) pthread_cond_wait(&mShared->finishedCondition, &mShared->finishedLock);
        } else if (timeout != 0.0) {
            // One deadline for the whole wait, so early wake-ups do not
            // stretch it.
            const timespec deadline = GetTimeout(timeout);
            while (!mShared->finished) {
                if (pthread_cond_timedwait(&mShared->finishedCondition, &mShared->finishedLock, &deadline) ==
                    ETIMEDOUT)
                    break;
            }
        }
    }
    void* result = mShared->finished ? mShared->result : nullptr;
    pthread_mutex_unlock(&mShared->finishedLock);
    return result;
}

timespec CPThread::GetTimeout(double seconds) {
    if (seconds == 0.0) return timespec{0, 0};
    if (seconds == -1.0) return timespec{kFarFuture, 0};
    const double when = NTimeUtilities::GetTime() + seconds + kNEpochTimeSince1970;
    if (when <= 0) return timespec{0, 0};
    double whole = 0;
    const double fraction = std::modf(when, &whole);
    timespec result{static_cast<time_t>(whole), static_cast<long>(fraction * 1e9)};
    if (result.tv_nsec >= 1000000000L) result.tv_nsec = 999999999L;
    return result;
}

void CPThread::DoShutdownTasks() {
    pthread_mutex_lock(&mShared->finishedLock);
    mShared->finished = true;
    pthread_cond_broadcast(&mShared->finishedCondition);
    pthread_mutex_unlock(&mShared->finishedLock);
}

void CPThread::SetToCurrentThread() {
    if (mState != kNoThread) return;
    mThread = pthread_self();
    mState = kAdopted;
    platform::system::RegisterCurrentThread();
    {
        NMutexLock lock(mShared->nameLock);
        mShared->thread = mThread;
        mShared->hasThread = true;
        mShared->hasPendingName = false;  // the thread already runs
    }
    pthread_mutex_lock(&mShared->finishedLock);
    mShared->kernelThreadId = platform::system::CurrentKernelThreadId();
    mShared->registered = true;
    pthread_mutex_unlock(&mShared->finishedLock);
}

void CPThread::SetThreadName(const char* name) {
    if (name == nullptr) return;
    NMutexLock lock(mShared->nameLock);
    mShared->name = name;
    if (mShared->hasThread && pthread_equal(mShared->thread, pthread_self())) {
        NThread::SetName(mShared->name);
        mShared->hasPendingName = false;
    } else {
        mShared->pendingName = name;
        mShared->hasPendingName = true;
    }
}

NString CPThread::GetName() const {
    NMutexLock lock(mShared->nameLock);
    return mShared->name;
}

bool CPThread::IsFinished() const {
    pthread_mutex_lock(&mShared->finishedLock);
    const bool finished = mShared->finished;
    pthread_mutex_unlock(&mShared->finishedLock);
    return finished;
}

long CPThread::GetKernelThreadId() const {
    pthread_mutex_lock(&mShared->finishedLock);
    const long id = mShared->kernelThreadId;
    pthread_mutex_unlock(&mShared->finishedLock);
    return id;
}

bool CPThread::WaitUntilRegistered() const {
    if (mState == kNoThread) return false;
    pthread_mutex_lock(&mShared->finishedLock);
    while (!mShared->registered && !mShared->finished)
        pthread_cond_wait(&mShared->finishedCondition, &mShared->finishedLock);
    const bool registered = mShared->registered;
    pthread_mutex_unlock(&mShared->finishedLock);
    return registered;
}

int CPThread::PriorityForLevel(int level, int minPriority, int maxPriority) {
    const int mid = (maxPriority + minPriority) / 2;
    const int step = (maxPriority + minPriority) / 30;
    switch (level) {
        case 15: return maxPriority;
        case 2: return mid + 2 * step;
        case 1: return mid + step;
        case -1: return mid - step;
        case -2: return mid - 2 * step;
        case -15: return minPriority;
        default: return mid;
    }
}

int CPThread::SetThreadPriorityStatic(pthread_t thread, int level) {
    int policy = 0;
    int current = 0;
    const int error = platform::system::GetThreadSchedulingPriority(thread, &policy, &current);
    if (error != 0) return error;
    const int wanted = PriorityForLevel(level, platform::system::SchedulingPriorityMin(policy),
                                        platform::system::SchedulingPriorityMax(policy));
    if (wanted == current) return 0;
    return platform::system::SetThreadSchedulingPriority(thread, wanted);
}

void CPThread::SetThreadPriority(int level) {
    // The thread makes itself known to the system layer as it starts.
    if (!WaitUntilRegistered()) return;
    SetThreadPriorityStatic(mThread, level);
}

int CPThread::GetThreadPriority() const {
    if (!WaitUntilRegistered()) return 0;
    int policy = 0;
    int priority = 0;
    if (platform::system::GetThreadSchedulingPriority(mThread, &policy, &priority) != 0) return 0;
    const int minPriority = platform::system::SchedulingPriorityMin(policy);
    const int maxPriority = platform::system::SchedulingPriorityMax(policy);
    const int mid = (maxPriority + minPriority) / 2;
    const int step = (maxPriority + minPriority) / 30;
    if (priority == minPriority) return -15;
    if (priority == mid - 2 * step) return -2;
    if (priority == mid - step) return -1;
    if (priority == mid + step) return 1;
    if (priority == mid + 2 * step) return 2;
    if (priority == maxPriority) return 15;
    return 0;
}

#pragma once
#include <pthread.h>
#include <time.h>

#include <memory>

#include "Dizi/NMutex.h"
#include "Dizi/NString.h"

// A POSIX thread with a name, a stack size, a priority level, an optional
// suspended start and a finished signal others can wait on.
class CPThread {
public:
    using ThreadFunction = void* (*)(void* userData, bool& detached);

    // State of the object.
    enum : int { kNoThread = 0, kCreated = 1, kAdopted = 2 };

    // Priority levels (see SetThreadPriorityStatic).
    enum : int { kPriorityMin = -15, kPriorityLowest = -2, kPriorityLow = -1, kPriorityNormal = 0,
                 kPriorityHigh = 1, kPriorityHighest = 2, kPriorityMax = 15 };

    CPThread();
    CPThread(ThreadFunction function, void* userData, bool startSuspended, unsigned long stackSize,
             const char* name);
    virtual ~CPThread();

    CPThread(const CPThread&) = delete;
    CPThread& operator=(const CPThread&) = delete;

    // The thread's body.
    void* Run();
    static void* PThread_Entry(void* object);

    int Resume();
    void* Join(double timeout);
    static timespec GetTimeout(double seconds);
    void DoShutdownTasks();
    void SetToCurrentThread();

    // The full name stays here; Linux keeps at most 15 bytes of it.
    void SetThreadName(const char* name);
    void SetThreadPriority(int level);
    static int SetThreadPriorityStatic(pthread_t thread, int level);
    int GetThreadPriority() const;

    // Inspection (the porting layer and tests).
    int GetState() const { return mState; }
    pthread_t GetThread() const { return mThread; }
    bool IsStartSuspended() const { return mStartSuspended; }
    bool IsFinished() const;
    NString GetName() const;              // the full name last given
    unsigned long GetStackSize() const { return mStackSize; }  // 0: system default
    long GetKernelThreadId() const;  // -1 until it runs

    // The scheduling priority a level stands for, given the policy's limits.
    static int PriorityForLevel(int level, int minPriority, int maxPriority);

private:
    struct Shared;
    static void* Start(void* shared);
    static void* RunShared(const std::shared_ptr<Shared>& shared);
    bool WaitUntilRegistered() const;

    // What the thread itself touches lives in `mShared`, which the thread
    // co-owns: destroying this object while the thread still runs (it is
    // cancelled, and cancellation takes effect only at its next cancellation
    // point) must not leave the thread writing into freed memory.
    std::shared_ptr<Shared> mShared;
    pthread_t mThread{};
    pthread_t mCreator{};  // holds the start gate of a suspended thread
    int mState = kNoThread;
    bool mStartSuspended = false;
    unsigned long mStackSize = 0;
};

#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "Dizi/NFunctor.h"
#include "Dizi/NString.h"
#include "Dizi/NTimeUtilities.h"
#include "Dizi/NUncopyable.h"

// Identity of a thread, unique among the threads alive at the same time.
using NThreadID = std::uintptr_t;

// A thread object: derive, implement Run, Start it. Run should return once
// ShouldStop() is true. A derived class must Stop() in its own destructor
// (the base destructor stops too, but by then the derived part is gone).
class NThread : public NUncopyable {
public:
    NThread();
    virtual ~NThread();

    // Starts the thread. False when it is already running or cannot be made.
    bool Start();

    // Asks Run to stop and, unless called on the thread itself, waits for it.
    void Stop();

    bool IsRunning() const;
    bool ShouldStop() const;

    // The calling thread.
    static NThreadID GetID();
    static bool IsMain();  // the process's first thread

    // Names the calling thread. The kit keeps the full name for GetName;
    // the kernel may keep less (see System/Thread.h).
    static void SetName(const NString& name);
    static NString GetName();

    // Sleeps the calling thread; kNTimeNone only yields the processor.
    static void Sleep(NTime theTime = kNTimeNone);

    // Number of processors that can run threads.
    static unsigned GetCPUCount();

protected:
    virtual void Run() = 0;

private:
    static void* Entry(void* self);

    pthread_t mThread{};
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mStopRequested{false};
};

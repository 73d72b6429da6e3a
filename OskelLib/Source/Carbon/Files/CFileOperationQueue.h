#pragma once
// Runs long file operations one after another, in the order they were
// begun, each on its own thread: the queue keeps the waiting operations and
// releases the first by signalling its semaphore once the one before it has
// removed itself. The queue does no file work.
//
// Protocol of an operation: Add, wait on its own semaphore, work, Remove.
// The queue's thread runs while operations are queued: it leaves when the
// queue runs empty and the next Add starts it again, so no thread of the
// queue outlives the work (the process-wide queue's is joined at exit).

#include <atomic>
#include <vector>

#include "Dizi/NMutex.h"
#include "Dizi/NSemaphore.h"
#include "Dizi/NThread.h"

class CFileOperation;

class CFileOperationQueue : private NThread {
public:
    // The process-wide queue: made on first use, never destroyed.
    static CFileOperationQueue* GetInstance();

    // A queue of its own (the process uses GetInstance; tests make their own).
    CFileOperationQueue();
    // Stops the thread and forgets every waiting operation.
    ~CFileOperationQueue() override;

    // `operation` is the address of a CFileOperation, live until it calls
    // Remove. Starts the thread when it is not running.
    void Add(unsigned long operation);
    // Removes the first entry equal to `operation`; releases the next waiting
    // one when that was the current one. Unknown operations change nothing.
    void Remove(unsigned long operation);
    // `operation` when it is waiting or current, else 0.
    unsigned long Get(unsigned long operation);
    // The operation released to run, 0 when none.
    unsigned long GetCurrent();

protected:
    void Run() override;

private:
    // Ends the thread for good (waiting operations are forgotten).
    void Shutdown();

    unsigned long mCurrent = 0;
    NMutex mLock;
    NSemaphore mWakeup{0};
    std::vector<unsigned long> mWaiting;
    std::atomic<bool> mRunning{true};
    bool mThreadStarted = false;
};

#include "Carbon/Files/CFileOperationQueue.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "Carbon/Files/CFileOperation.h"
#include "Dizi/NString.h"

CFileOperationQueue* CFileOperationQueue::GetInstance() {
    static CFileOperationQueue* queue = [] {
        // Lives as long as the process; its thread is joined at exit. A
        // forked child inherits the exit handler but not the thread, so only
        // the process that made the queue joins it.
        auto* made = new CFileOperationQueue;
        static const pid_t owner = getpid();
        std::atexit([] {
            if (getpid() == owner) GetInstance()->Shutdown();
        });
        return made;
    }();
    return queue;
}

CFileOperationQueue::CFileOperationQueue() = default;

CFileOperationQueue::~CFileOperationQueue() { Shutdown(); }

void CFileOperationQueue::Shutdown() {
    {
        NMutexLock lock(mLock);
        mRunning = false;  // no Add starts a thread from now on
    }
    mWakeup.Signal();
    Stop();
    NMutexLock lock(mLock);
    mWaiting.clear();
    mCurrent = 0;
}

void CFileOperationQueue::Add(unsigned long operation) {
    NMutexLock lock(mLock);
    if (!mThreadStarted && mRunning) {
        Stop();  // joins a thread that left when the queue ran empty
        mThreadStarted = Start();
    }
    mWaiting.push_back(operation);
    mWakeup.Signal();
}

void CFileOperationQueue::Remove(unsigned long operation) {
    {
        NMutexLock lock(mLock);
        auto found = std::find(mWaiting.begin(), mWaiting.end(), operation);
        if (found != mWaiting.end()) {
            if (mCurrent == operation) mCurrent = 0;
            mWaiting.erase(found);
        }
    }
    mWakeup.Signal();
}

unsigned long CFileOperationQueue::Get(unsigned long operation) {
    NMutexLock lock(mLock);
    return std::find(mWaiting.begin(), mWaiting.end(), operation) != mWaiting.end() ? operation : 0;
}

unsigned long CFileOperationQueue::GetCurrent() {
    NMutexLock lock(mLock);
    return mCurrent;
}

void CFileOperationQueue::Run() {
    NThread::SetName(NString("FileOperationQueue"));
    for (;;) {
        mWakeup.Wait();
        if (!mRunning || ShouldStop()) break;
        NMutexLock lock(mLock);
        if (mWaiting.empty()) {
            // Nothing to release: the thread leaves (the next Add starts one),
            // so no thread with the platform's thread-local state outlives
            // the work (a forked child's leak check would report it).
            mThreadStarted = false;
            return;
        }
        if (mCurrent == 0) {
            mCurrent = mWaiting.front();
            // Signalled under the lock: an operation removes itself (under
            // the same lock) before it is destroyed.
            reinterpret_cast<CFileOperation*>(mCurrent)->Signal();
        }
    }
    NMutexLock lock(mLock);
    mWaiting.clear();
}

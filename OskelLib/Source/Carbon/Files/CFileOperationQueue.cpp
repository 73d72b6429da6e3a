#include "Carbon/Files/CFileOperationQueue.h"

#include <algorithm>

#include "Carbon/Files/CFileOperation.h"
#include "Dizi/NString.h"

CFileOperationQueue* CFileOperationQueue::GetInstance() {
    static CFileOperationQueue* queue = new CFileOperationQueue;  // lives as long as the process
    return queue;
}

CFileOperationQueue::CFileOperationQueue() = default;

CFileOperationQueue::~CFileOperationQueue() {
    mRunning = false;
    mWakeup.Signal();
    Stop();
    NMutexLock lock(mLock);
    mWaiting.clear();
    mCurrent = 0;
}

void CFileOperationQueue::Add(unsigned long operation) {
    NMutexLock lock(mLock);
    if (!mThreadStarted && !IsRunning()) mThreadStarted = Start();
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
        if (mCurrent == 0 && !mWaiting.empty()) {
            mCurrent = mWaiting.front();
            // Signalled under the lock: an operation removes itself (under
            // the same lock) before it is destroyed.
            reinterpret_cast<CFileOperation*>(mCurrent)->Signal();
        }
    }
    NMutexLock lock(mLock);
    mWaiting.clear();
}

#pragma once
// A reader-writer lock from a semaphore and a count: n > 0 readers, -1 while
// the writer holds it, 0 when free. Every count change happens under one
// semaphore shared by all locks; the writer spins until the readers leave.

#include "ZNDX/Core/PSemaphore.h"

namespace ZNDX {

class PRwLock {
public:
    PRwLock();
    ~PRwLock();
    PRwLock(const PRwLock&) = delete;
    PRwLock& operator=(const PRwLock&) = delete;

    bool getReadLock();
    bool releaseReadLock();
    bool getWriteLock();
    bool releaseWriteLock();
    int interlockedReadLockCountIncrement();
    int interlockedReadLockCountDecrement();
    int getCount() const { return m_count; }
    // False when its semaphore could not be made.
    bool isValid() const { return m_semaphore != nullptr; }

    static PListElement* s_readLockCountSemaphore;
    static int s_lockCount;

private:
    PListElement* m_semaphore = nullptr;
    int m_count = 0;
};

}  // namespace ZNDX

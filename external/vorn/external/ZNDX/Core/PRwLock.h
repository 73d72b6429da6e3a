#pragma once
// A reader-writer lock from a semaphore and a count: n > 0 readers, -1 while
// the writer holds it, 0 when free. Every count change happens under one
// semaphore shared by all locks; the writer spins until the readers leave.

#include <atomic>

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
    // Read without the semaphores (dependency bookkeeping asks while other
    // threads take read locks): atomic.
    int getCount() const { return m_count.load(); }
    // False when its semaphore could not be made.
    bool isValid() const { return m_semaphore != nullptr; }

    static PListElement* s_readLockCountSemaphore;
    static int s_lockCount;

private:
    PListElement* m_semaphore = nullptr;
    std::atomic<int> m_count{0};
};

}  // namespace ZNDX

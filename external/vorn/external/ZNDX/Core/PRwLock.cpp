#include "ZNDX/Core/PRwLock.h"

#include <mutex>

namespace ZNDX {

PListElement* PRwLock::s_readLockCountSemaphore = nullptr;
int PRwLock::s_lockCount = 0;

namespace {

// Locks are built on many threads at once; the live count and the shared
// semaphore it owns change under this.
std::mutex& lifetimeLock() {
    static std::mutex s_lock;
    return s_lock;
}

}  // namespace

PRwLock::PRwLock() {
    {
        std::lock_guard<std::mutex> hold(lifetimeLock());
        if (s_lockCount == 0) PSemaphore::create(s_readLockCountSemaphore, 1, 1);
        ++s_lockCount;
    }
    PSemaphore::create(m_semaphore, 1, 1);
}

PRwLock::~PRwLock() {
    PSemaphore::close(m_semaphore);
    m_semaphore = nullptr;
    std::lock_guard<std::mutex> hold(lifetimeLock());
    if (--s_lockCount == 0) {
        PSemaphore::close(s_readLockCountSemaphore);
        s_readLockCountSemaphore = nullptr;
    }
}

int PRwLock::interlockedReadLockCountIncrement() {
    PListElement* shared = s_readLockCountSemaphore;
    if (shared) PSemaphore::wait(shared);
    const int count = ++m_count;
    if (shared) PSemaphore::signal(shared);
    return count;
}

int PRwLock::interlockedReadLockCountDecrement() {
    PListElement* shared = s_readLockCountSemaphore;
    if (shared) PSemaphore::wait(shared);
    const int count = --m_count;
    if (shared) PSemaphore::signal(shared);
    return count;
}

bool PRwLock::getReadLock() {
    PSemaphore::wait(m_semaphore);
    interlockedReadLockCountIncrement();
    PSemaphore::signal(m_semaphore);
    return true;
}

bool PRwLock::releaseReadLock() {
    PSemaphore::wait(m_semaphore);
    interlockedReadLockCountDecrement();
    PSemaphore::signal(m_semaphore);
    return true;
}

bool PRwLock::getWriteLock() {
    for (;;) {
        PSemaphore::wait(m_semaphore);
        if (m_count <= 0) break;
        PSemaphore::signal(m_semaphore);
    }
    interlockedReadLockCountDecrement();
    return true;
}

bool PRwLock::releaseWriteLock() {
    interlockedReadLockCountIncrement();
    PSemaphore::signal(m_semaphore);
    return true;
}

}  // namespace ZNDX


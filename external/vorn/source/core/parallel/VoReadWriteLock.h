#pragma once
#include <cstdint>

#include "Tovrash/WinTypes.h"
#include "core/kernel/VoErrno.h"

namespace vorn {

// Many readers or one writer; writers are preferred: a writer that has taken
// the writer mutex holds off every new reader while the readers inside drain.
// The writer may take read locks while it writes; a reader must not ask for
// the write lock. Destruction waits until every read lock is released.
class VoReadWriteLock {
public:
    VoReadWriteLock();
    ~VoReadWriteLock();
    VoReadWriteLock(const VoReadWriteLock&) = delete;
    VoReadWriteLock& operator=(const VoReadWriteLock&) = delete;

    VOerrno getReadLock() const;
    // VO_EACCES when no read lock is held.
    VOerrno releaseReadLock() const;
    VOerrno getWriteLock() const;
    VOerrno releaseWriteLock() const;

private:
    Tovrash::HANDLE m_writerMutex;
    Tovrash::HANDLE m_countMutex;
    mutable std::int32_t m_readerCount;
    Tovrash::HANDLE m_noReaders;
};

}  // namespace vorn

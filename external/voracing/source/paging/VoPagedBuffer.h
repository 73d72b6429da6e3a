#pragma once
// A sequential byte stream, with occasional seeks, far larger than its
// memory: four pages stay in memory and the others move to and from a paging
// storage in the background.

#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "paging/VoPagedBufferStorageInterface.h"

namespace vorn {

class VoPagedBuffer {
public:
    enum DirectionHint { Forward = 0, Backward = 1 };
    static constexpr unsigned int kPages = 4;

    VoPagedBuffer(VoIAllocPool& pool, unsigned long memorySize, VoPagedBufferStorageInterface& storage,
                  unsigned long maxSize, bool useStorage);
    virtual ~VoPagedBuffer();
    VoPagedBuffer(const VoPagedBuffer&) = delete;
    VoPagedBuffer& operator=(const VoPagedBuffer&) = delete;

    // VO_ENOBUFS once the storage failed or past the capacity (the bytes are
    // in memory all the same).
    virtual VOerrno writeData(const void* data, unsigned long size);
    // VO_EFAULT past the length (nothing moves) or past the capacity.
    virtual VOerrno readData(void* data, unsigned long size, DirectionHint hint);
    virtual VOerrno peekData(void* data, unsigned long size, DirectionHint hint);
    virtual void reset();
    // Clears the failure only.
    virtual void resetBufferForReading() { m_failed = false; }

    void setBufferPosition(unsigned long position, DirectionHint hint);
    // Pages out the current page, padded with 0xCD.
    VOerrno flush();
    VOerrno waitForPendingOperations();

    unsigned long getPageSize() const { return m_pageSize; }
    unsigned long getPosition() const { return m_position; }
    unsigned long getLength() const { return m_length; }
    unsigned long getCapacity() const { return m_capacity; }
    bool hasFailed() const { return m_failed; }
    bool usesStorage() const { return m_useStorage; }

private:
    struct Page {
        unsigned char* memory;
        unsigned long streamPosition;
        unsigned long cursor;
        unsigned long fill;
    };

    VOerrno waitForPage(unsigned int page);
    VOerrno writeIntoPage(const unsigned char* data, unsigned long size);
    VOerrno readFromPage(unsigned char* data, unsigned long size, DirectionHint hint);
    void pageOut(unsigned int page);
    void pageIn(unsigned int page, unsigned long offset);
    bool mayFetch(unsigned int page);

    VoIAllocPool& m_pool;
    unsigned char* m_block = nullptr;
    unsigned long m_pageSize = 0;
    Page m_pages[kPages];
    unsigned long m_position = 0;
    unsigned int m_currentPage = 0;
    unsigned long m_length = 0;
    bool m_failed = false;
    unsigned long m_capacity = 0;
    unsigned long m_maxPages = 0;
    bool m_useStorage;
    VoPagedBufferStorageInterface& m_storage;
};

}  // namespace vorn

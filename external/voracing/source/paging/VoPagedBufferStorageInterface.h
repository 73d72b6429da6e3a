#pragma once
// Where a paged buffer keeps the pages it cannot hold in memory. Four page
// slots, each with at most one request in flight.

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoPagedBufferStorageInterface {
public:
    virtual ~VoPagedBufferStorageInterface() = default;

    // Start moving one page between the slot's memory and the stream offset.
    virtual VOerrno read(unsigned int page, unsigned long streamPos, unsigned char* memory) = 0;
    virtual VOerrno write(unsigned int page, unsigned long streamPos, const unsigned char* memory) = 0;
    // VO_EINPROGRESS while the slot's request runs.
    virtual VOerrno poll(unsigned int page) { return wait(page, 0); }
    virtual VOerrno wait(unsigned int page, unsigned int timeoutMs) = 0;
    // Finishes with the slot's request (waiting for it if needed).
    virtual VOerrno reset(unsigned int page) = 0;
    virtual bool isPaging(unsigned int page) const = 0;
    virtual unsigned long getGranularity() const = 0;
    virtual unsigned long getPageAlignment() const = 0;
    virtual void setGranularity(unsigned long granularity) = 0;
    virtual VOerrno setPageInfo(unsigned long pageSize, unsigned long totalSize) {
        m_pageSize = pageSize;
        m_totalSize = totalSize;
        m_pageCount = pageSize ? totalSize / pageSize : 0;
        return VO_EOK;
    }
    virtual VOerrno invalidatePageInfo() {
        m_pageSize = 0;
        m_pageCount = 0;
        m_totalSize = 0;
        return VO_EOK;
    }
    virtual bool isEnabled() const = 0;

    unsigned long getPageSize() const { return m_pageSize; }
    unsigned long getPageCount() const { return m_pageCount; }
    unsigned long getTotalSize() const { return m_totalSize; }

protected:
    unsigned long m_pageSize = 0;
    unsigned long m_pageCount = 0;
    unsigned long m_totalSize = 0;
};

}  // namespace vorn

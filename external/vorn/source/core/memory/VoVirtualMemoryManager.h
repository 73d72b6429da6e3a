#pragma once
// Commits and decommits the pages of one reserved address range on demand,
// with one reference count per page. Several threads may work on
// overlapping ranges at once: each page counter is its own spin lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoVirtualMemoryManager {
public:
    // Manages [base, base + size) in pages of pageSize bytes; the last page
    // may be shorter. With a null base the range is reserved here and
    // released at destruction. Offsets are 32-bit: a range spans at most
    // 4 GiB. Bad arguments leave a manager without pages (isValid false)
    // that refuses every request with VO_EINVAL.
    VoVirtualMemoryManager(void* base, std::uint64_t size, std::uint64_t pageSize,
                           std::uint64_t granularity = 0, std::uint32_t allocationFlags = 0);
    virtual ~VoVirtualMemoryManager();
    VoVirtualMemoryManager(const VoVirtualMemoryManager&) = delete;
    VoVirtualMemoryManager& operator=(const VoVirtualMemoryManager&) = delete;

    // Adds one reference to every page the range touches, committing pages
    // that had none. On failure the pages this call took are given back and
    // the platform error is returned (recorded).
    VOerrno commitAddressSpace(void* address, std::uint64_t size);
    // Drops one reference from every page the range touches, decommitting
    // pages that reach none. VO_EINTR when a page held no reference or could
    // not be decommitted (the page then keeps its reference).
    VOerrno decommitAddressSpace(void* address, std::uint64_t size);

    bool isValid() const { return m_pageCount != 0; }
    void* getBase() const { return m_base; }
    std::uint64_t getSize() const { return m_size; }
    std::uint64_t getPageSize() const { return m_pageSize; }
    std::uint64_t getPageCount() const { return m_pageCount; }
    std::uint64_t getLastPageSize() const { return m_lastPageSize; }
    std::uint64_t getGranularity() const { return m_granularity; }
    std::int32_t getReferenceTotal() const { return m_referenceTotal.load(); }
    std::int32_t getCommittedPages() const { return m_committedPages.load(); }
    // References held on one page (-1 while a thread works on it).
    std::int32_t getPageReferences(std::uint64_t page) const;

protected:
    // The two platform steps; tests replace them to make the platform fail.
    // Both report success as true and leave the Win32 last error on failure.
    virtual bool commitPage(void* address, std::uint64_t size);
    virtual bool decommitPage(void* address, std::uint64_t size);

private:
    bool pageRange(const void* address, std::uint64_t size, std::uint64_t& first, std::uint64_t& last) const;
    std::int32_t lockPage(std::uint64_t page);
    VOerrno releasePage(std::uint64_t page);
    std::uint8_t* pageAddress(std::uint64_t page) const { return m_base + page * m_pageSize; }
    std::uint64_t pageBytes(std::uint64_t page) const {
        return page + 1 == m_pageCount ? m_lastPageSize : m_pageSize;
    }

    std::uint64_t m_granularity = 1;
    std::uint8_t* m_base = nullptr;
    std::uint64_t m_pageSize = 0;
    std::uint64_t m_pageCount = 0;
    std::uint64_t m_lastPageSize = 0;
    std::uint32_t m_allocationFlags = 0;
    std::atomic<std::int32_t> m_referenceTotal{0};
    std::atomic<std::int32_t> m_committedPages{0};
    std::unique_ptr<std::atomic<std::int32_t>[]> m_pageRefs;
    std::uint64_t m_size = 0;
    bool m_ownsRange = false;
};

}  // namespace vorn

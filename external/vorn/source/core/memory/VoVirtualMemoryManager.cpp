#include "core/memory/VoVirtualMemoryManager.h"

#include "TovrashWindows.h"

namespace vorn {

namespace {

constexpr std::uint64_t kMaxRange = std::uint64_t{1} << 32;

std::uint64_t roundDown(std::uint64_t value, std::uint64_t unit) { return value - value % unit; }

}  // namespace

VoVirtualMemoryManager::VoVirtualMemoryManager(void* base, std::uint64_t size, std::uint64_t pageSize,
                                               std::uint64_t granularity, std::uint32_t allocationFlags)
    : m_granularity(granularity ? granularity : 1), m_allocationFlags(allocationFlags) {
    if (size == 0 || size > kMaxRange || pageSize == 0) return;
    if (!base) {
        base = Tovrash::VirtualAlloc(nullptr, static_cast<Tovrash::SIZE_T>(size), Tovrash::MEM_RESERVE,
                                     Tovrash::PAGE_NOACCESS);
        if (!base) return;
        m_ownsRange = true;
    }
    m_base = static_cast<std::uint8_t*>(base);
    m_size = size;
    m_pageSize = pageSize;
    m_pageCount = (size + pageSize - 1) / pageSize;
    m_lastPageSize = size - (m_pageCount - 1) * pageSize;
    m_pageRefs = std::make_unique<std::atomic<std::int32_t>[]>(m_pageCount);
    for (std::uint64_t page = 0; page < m_pageCount; ++page) m_pageRefs[page].store(0, std::memory_order_relaxed);
}

VoVirtualMemoryManager::~VoVirtualMemoryManager() {
    if (m_ownsRange) Tovrash::VirtualFree(m_base, 0, Tovrash::MEM_RELEASE);
}

std::int32_t VoVirtualMemoryManager::getPageReferences(std::uint64_t page) const {
    return page < m_pageCount ? m_pageRefs[page].load() : 0;
}

bool VoVirtualMemoryManager::commitPage(void* address, std::uint64_t size) {
    return Tovrash::VirtualAlloc(address, static_cast<Tovrash::SIZE_T>(size),
                                 Tovrash::MEM_COMMIT | m_allocationFlags, Tovrash::PAGE_READWRITE) != nullptr;
}

bool VoVirtualMemoryManager::decommitPage(void* address, std::uint64_t size) {
    // The size is given: a size of 0 at a region's base would decommit the
    // whole region on Windows, not one page.
    return Tovrash::VirtualFree(address, static_cast<Tovrash::SIZE_T>(size), Tovrash::MEM_DECOMMIT) != 0;
}

bool VoVirtualMemoryManager::pageRange(const void* address, std::uint64_t size, std::uint64_t& first,
                                       std::uint64_t& last) const {
    if (m_pageCount == 0) return false;
    const auto start = reinterpret_cast<std::uint64_t>(address);
    const auto base = reinterpret_cast<std::uint64_t>(m_base);
    const std::uint64_t low = roundDown(start, m_granularity);
    if (low < base || size > kMaxRange) return false;
    std::uint64_t end = start + size;
    end = roundDown(end + m_granularity - 1, m_granularity);
    if (end <= low) return false;  // wrapped around the address space
    first = (low - base) / m_pageSize;
    last = (end - base - 1) / m_pageSize;
    return first < m_pageCount && last < m_pageCount;
}

std::int32_t VoVirtualMemoryManager::lockPage(std::uint64_t page) {
    std::int32_t old = m_pageRefs[page].exchange(-1, std::memory_order_acquire);
    while (old == -1) {
        Tovrash::Sleep(0);
        old = m_pageRefs[page].exchange(-1, std::memory_order_acquire);
    }
    return old;
}

VOerrno VoVirtualMemoryManager::commitAddressSpace(void* address, std::uint64_t size) {
    if (size == 0) return VO_EOK;  // touches no page
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (!pageRange(address, size, first, last)) return voErrnoSilent(VO_EINVAL);

    for (std::uint64_t page = first; page <= last; ++page) {
        const std::int32_t old = lockPage(page);
        if (old == 0) {
            if (!commitPage(pageAddress(page), pageBytes(page))) {
                m_pageRefs[page].store(0, std::memory_order_release);
                VOerrno code = voErrnoPlatform(Tovrash::GetLastError());
                // A failed commit must never read as success.
                if (code == VO_EOK) code = voErrnoSilent(VO_ENOMEM);
                while (page-- > first) releasePage(page);
                return code;
            }
            m_committedPages.fetch_add(1);
        }
        m_referenceTotal.fetch_add(1);
        m_pageRefs[page].store(old + 1, std::memory_order_release);
    }
    return VO_EOK;
}

VOerrno VoVirtualMemoryManager::releasePage(std::uint64_t page) {
    const std::int32_t old = lockPage(page);
    if (old == 0) {
        m_pageRefs[page].store(0, std::memory_order_release);
        return voErrnoSilent(VO_EINTR);
    }
    if (old > 1) {
        m_referenceTotal.fetch_sub(1);
        m_pageRefs[page].store(old - 1, std::memory_order_release);
        return VO_EOK;
    }
    if (!decommitPage(pageAddress(page), pageBytes(page))) {
        // The page keeps its reference, and so does the total.
        m_pageRefs[page].store(1, std::memory_order_release);
        return voErrnoSilent(VO_EINTR);
    }
    m_referenceTotal.fetch_sub(1);
    m_committedPages.fetch_sub(1);
    m_pageRefs[page].store(0, std::memory_order_release);
    return VO_EOK;
}

VOerrno VoVirtualMemoryManager::decommitAddressSpace(void* address, std::uint64_t size) {
    if (size == 0) return VO_EOK;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (!pageRange(address, size, first, last)) return voErrnoSilent(VO_EINVAL);

    VOerrno result = VO_EOK;
    for (std::uint64_t page = first; page <= last; ++page) {
        const VOerrno code = releasePage(page);
        if (result == VO_EOK) result = code;
    }
    return result;
}

}  // namespace vorn

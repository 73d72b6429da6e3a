#include "core/memory/VoMemoryHeap.h"

namespace vorn {

VoMemoryHeap::MemoryErrorCallback VoMemoryHeap::s_memoryErrorCallback = nullptr;

VoMemoryHeap::VoMemoryHeap(void* buffer, std::size_t size, const VoHeapInitialiser& initialiser)
    : VoAllocPoolBase(initialiser), m_heap(buffer, size, initialiser.m_flags, initialiser.m_minFreeSize) {}

VoMemoryHeap::~VoMemoryHeap() {
    if (m_heap.hasBlocks() && m_committer) m_heap.releaseAll();
}

bool VoMemoryHeap::ready() { return m_heap.hasBlocks() || m_heap.initialise(m_committer) == VO_EOK; }

void VoMemoryHeap::afterChange() {
    m_overhead = m_heap.getOverhead();
    updateStats(m_heap.getUsed());
}

void* VoMemoryHeap::allocate(std::size_t size, std::size_t alignment) {
    void* result = ready() ? m_heap.allocateAligned(size, alignment) : nullptr;
    if (!result) {
        if (s_memoryErrorCallback && (m_flags & kPoolFlagAssertOnFail)) s_memoryErrorCallback("out of memory.");
        ++m_failedCount;
        return nullptr;
    }
    ++m_allocationCount;
    ++m_liveCount;
    afterChange();
    return result;
}

void* VoMemoryHeap::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocate(size, alignment);
}

VOerrno VoMemoryHeap::reallocDown(void* address, std::size_t newSize) {
    if (!address) return VO_EOK;
    if (!ready()) return voErrnoSilent(VO_EINVAL);
    VOerrno result = m_heap.reallocDown(address, newSize);
    afterChange();
    return result;
}

VOerrno VoMemoryHeap::deallocate(void* address) {
    if (!address) return VO_EOK;
    if (!ready()) return voErrnoSilent(VO_EINVAL);
    VOerrno result = m_heap.deallocate(address);
    if (result != VO_EOK) return result;
    // Last block gone: give every page back; the next call starts afresh.
    if (m_heap.getUsed() == 0) m_heap.releaseAll();
    ++m_freeCount;
    --m_liveCount;
    afterChange();
    return VO_EOK;
}

VOerrno VoMemoryHeap::deallocate(void* address, std::size_t) { return deallocate(address); }

VOerrno VoMemoryHeap::reinitialise() {
    m_heap.releaseAll();
    clearStats();
    return m_heap.initialise(m_committer);
}

std::size_t VoMemoryHeap::getLargestFreeBlock(std::size_t alignment) const {
    return m_heap.getLargestFreeBlock(alignment);
}

std::size_t VoMemoryHeap::getAllocationSize(const void* address) const { return m_heap.getAllocationSize(address); }

VOerrno VoMemoryHeap::checkIntegrity() const { return m_heap.checkIntegrity(); }

bool VoMemoryHeap::isAddressInRange(const void* address) const {
    auto* start = static_cast<const std::uint8_t*>(m_heap.getStart());
    auto* p = static_cast<const std::uint8_t*>(address);
    return p >= start && p < start + m_heap.getSize();
}

VOerrno VoMemoryHeap::handleError(VOerrno code, const char*, int, const char*, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    VOerrno result = reportError(code, format, arguments, [](VoAllocPoolBase& pool) {
        static_cast<VoMemoryHeap&>(pool).dumpStats("VoMemoryHeap");
    });
    va_end(arguments);
    return result;
}

}  // namespace vorn

#include "core/memory/VoMemoryBlock.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <new>

namespace vorn {

namespace {

constexpr unsigned char kBlockFillByte = 0xDC;
constexpr unsigned char kBlockFreeByte = 0xFE;

// Block pools fill with one byte, not the heap's 32-bit pattern.
void fillNewBlock(std::uint32_t flags, void* address, std::size_t size) {
    if (flags & kPoolFlagZeroFill) std::memset(address, 0, size);
    if (flags & kPoolFlagPatternFill) std::memset(address, kBlockFillByte, size);
}

}  // namespace

VoMemoryBlock::VoMemoryBlock(void* buffer, std::uint64_t size, const VoBlockInitialiser& initialiser)
    : VoAllocPoolBase(initialiser),
      m_size(size),
      m_buffer(static_cast<std::uint8_t*>(buffer)),
      m_usageStoragePool(initialiser.m_storagePool),
      m_blockSize(initialiser.m_blockSize) {
    if (m_blockSize > 0 && m_usageStoragePool) {
        const std::uint64_t count = size / static_cast<std::uint64_t>(m_blockSize);
        m_blockCount = static_cast<std::int32_t>(count > INT_MAX ? INT_MAX : count);
    }
    if (m_blockCount > 0) {
        const std::size_t bytes = static_cast<std::size_t>(VoBlockUsageTracker::getWordCount(m_blockCount)) * 4;
        m_usageStorage = static_cast<std::uint32_t*>(m_usageStoragePool->allocate(bytes, alignof(std::uint32_t)));
        if (!m_usageStorage) m_blockCount = 0;
    }
    reinitialise();
}

VoMemoryBlock::~VoMemoryBlock() {
    if (m_usageStorage) m_usageStoragePool->deallocate(m_usageStorage);
}

VOerrno VoMemoryBlock::reinitialise() {
    // The pool is emptied as a whole: the tracker starts over with its counters.
    m_usage = VoBlockUsageTracker();
    m_usage.create(m_usageStorage, m_blockCount);
    clearStats();
    m_sizeUsed = 0;
    return VO_EOK;
}

bool VoMemoryBlock::containsAddress(const void* address) const {
    const auto* byte = static_cast<const std::uint8_t*>(address);
    return m_buffer && byte >= m_buffer && static_cast<std::uint64_t>(byte - m_buffer) < m_size;
}

void* VoMemoryBlock::allocate(std::size_t size, std::size_t) {
    if (!m_buffer || m_blockCount == 0) return nullptr;
    const std::uint64_t blockSize = static_cast<std::uint64_t>(m_blockSize);
    const std::uint64_t needed = (static_cast<std::uint64_t>(size) + blockSize - 1) / blockSize;
    if (needed == 0 || needed > static_cast<std::uint64_t>(m_blockCount)) return nullptr;
    const int first = m_usage.allocCyclic(static_cast<int>(needed));
    if (first < 0) return nullptr;
    // 64-bit: a range may span more than 2 GiB.
    std::uint8_t* address = m_buffer + static_cast<std::uint64_t>(first) * blockSize;
    m_sizeUsed += needed * blockSize;
    ++m_allocationCount;
    ++m_liveCount;
    updateStats(m_sizeUsed);
    fillNewBlock(m_flags, address, size);
    return address;
}

void* VoMemoryBlock::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocate(size, alignment);
}

VOerrno VoMemoryBlock::reallocDown(void*, std::size_t) { return VO_EOPNOTSUPP; }

VOerrno VoMemoryBlock::deallocate(void* address) {
    if (!address) return VO_EOK;
    if (!containsAddress(address)) return VO_EDOOFUS;
    const std::uint64_t index =
        static_cast<std::uint64_t>(static_cast<std::uint8_t*>(address) - m_buffer) / static_cast<std::uint64_t>(m_blockSize);
    const int blocks = index < static_cast<std::uint64_t>(m_blockCount) ? m_usage.free(static_cast<int>(index)) : 0;
    // No allocation starts there (freed twice, or not a block start): the
    // counts must not move.
    if (blocks == 0) return voErrnoSilent(VO_EINVAL);
    const std::uint64_t bytes = static_cast<std::uint64_t>(blocks) * static_cast<std::uint64_t>(m_blockSize);
    m_sizeUsed -= bytes;
    if (m_flags & kPoolFlagPatternFree) std::memset(address, kBlockFreeByte, bytes);
    ++m_freeCount;
    --m_liveCount;
    updateStats(m_sizeUsed);
    return VO_EOK;
}

VOerrno VoMemoryBlock::deallocate(void* address, std::size_t) { return deallocate(address); }

std::size_t VoMemoryBlock::getAllocationSize(const void* address) const {
    if (!containsAddress(address) || m_blockCount == 0) return 0;
    const std::uint64_t index = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(address) - m_buffer) /
                                static_cast<std::uint64_t>(m_blockSize);
    if (index >= static_cast<std::uint64_t>(m_blockCount)) return 0;
    return static_cast<std::size_t>(m_usage.getBlocksUsed(static_cast<int>(index))) * static_cast<std::size_t>(m_blockSize);
}

template <class Allocator>
VoMemoryDeviceBlock<Allocator>::VoMemoryDeviceBlock(const VoDeviceBlockInitialiser& initialiser)
    : VoAllocPoolBase(initialiser),
      m_capacity(initialiser.m_capacity),
      m_writeCombine(initialiser.m_writeCombine),
      m_systemPool(initialiser.m_systemPool),
      m_blockSize(initialiser.m_blockSize) {
    if (!m_systemPool) return;
    if (void* memory = m_systemPool->allocate(sizeof(Allocator), alignof(Allocator))) {
        m_allocator = new (memory) Allocator(VoAccountingInitialiser(
            initialiser.m_flags, initialiser.m_name, initialiser.m_tracker, m_capacity, m_writeCombine));
        m_buffer = m_allocator->allocate(m_capacity, 1);
    }
    if (void* memory = m_systemPool->allocate(sizeof(VoMemoryBlock), alignof(VoMemoryBlock))) {
        m_block = new (memory) VoMemoryBlock(
            m_buffer, m_capacity,
            VoMemoryBlock::VoBlockInitialiser(initialiser.m_flags, initialiser.m_name, initialiser.m_tracker,
                                              m_systemPool, m_blockSize));
    }
}

template <class Allocator>
VoMemoryDeviceBlock<Allocator>::~VoMemoryDeviceBlock() {
    if (m_block) {
        m_block->~VoMemoryBlock();
        m_systemPool->deallocate(m_block);
    }
    if (m_allocator) {
        if (m_buffer) m_allocator->deallocate(m_buffer);
        m_allocator->~Allocator();
        m_systemPool->deallocate(m_allocator);
    }
}

template <class Allocator>
void* VoMemoryDeviceBlock<Allocator>::allocate(std::size_t size, std::size_t alignment) {
    void* address = m_block ? m_block->allocate(size, alignment) : nullptr;
    if (!address) {
        ++m_failedCount;
        if (getSizeFree() >= size) ++m_failedWithRoomCount;
        return nullptr;
    }
    m_sizeUsed += getAllocationSize(address);
    ++m_allocationCount;
    ++m_liveCount;
    updateStats(m_sizeUsed);
    fillNewBlock(m_flags, address, size);
    return address;
}

template <class Allocator>
void* VoMemoryDeviceBlock<Allocator>::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocate(size, alignment);
}

template <class Allocator>
VOerrno VoMemoryDeviceBlock<Allocator>::deallocate(void* address) {
    if (!address) return VO_EOK;
    if (!m_block) return VO_EINVAL;
    if (!m_block->containsAddress(address)) return VO_EDOOFUS;
    const std::uint64_t bytes = getAllocationSize(address);
    const VOerrno result = m_block->deallocate(address);
    if (result != VO_EOK) return result;
    m_sizeUsed -= bytes;
    ++m_freeCount;
    --m_liveCount;
    updateStats(m_sizeUsed);
    return VO_EOK;
}

template <class Allocator>
VOerrno VoMemoryDeviceBlock<Allocator>::deallocate(void* address, std::size_t) {
    return deallocate(address);
}

template <class Allocator>
VOerrno VoMemoryDeviceBlock<Allocator>::reinitialise() {
    if (m_block) m_block->reinitialise();
    clearStats();
    m_sizeUsed = 0;
    return VO_EOK;
}

template <class Allocator>
std::size_t VoMemoryDeviceBlock<Allocator>::getAllocationSize(const void* address) const {
    return m_block ? m_block->getAllocationSize(address) : 0;
}

template class VoMemoryDeviceBlock<VoMemoryPhysicalAlloc>;
template class VoMemoryDeviceBlock<VoMemoryVramAlloc>;

}  // namespace vorn

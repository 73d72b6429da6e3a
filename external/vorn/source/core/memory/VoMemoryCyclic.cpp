#include "core/memory/VoMemoryCyclic.h"

#include <cstdarg>
#include <cstring>

#include "TovrashWindows.h"
#include "core/kernel/VoLog.h"

namespace vorn {

namespace {

std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uintptr_t roundUp(std::uintptr_t value, std::uint64_t unit) { return (value + unit - 1) & ~(unit - 1); }

}  // namespace

VoMemoryCyclic::VoMemoryCyclic(void* buffer, std::size_t size, const VoAllocInitialiser& initialiser)
    : VoAllocPoolBase(initialiser), m_buffer(static_cast<std::uint8_t*>(buffer)), m_size(size) {
    computeRing();
}

void VoMemoryCyclic::computeRing() {
    m_ringStart = reinterpret_cast<std::uint8_t*>(roundUp(addr(m_buffer), 4));
    std::uint64_t rounding = static_cast<std::uint64_t>(m_ringStart - m_buffer);
    m_ringSize = m_size > rounding ? m_size - rounding : 0;
}

std::uint8_t* VoMemoryCyclic::nextOf(const std::uint8_t* header) {
    std::uint8_t* next;
    std::memcpy(&next, header, sizeof next);
    return next;
}

void VoMemoryCyclic::setNext(std::uint8_t* header, const std::uint8_t* next) {
    std::memcpy(header, &next, sizeof next);
}

std::uint64_t VoMemoryCyclic::alignmentOf(const std::uint8_t* header) {
    std::uint64_t alignment;
    std::memcpy(&alignment, header + 8, sizeof alignment);
    return alignment;
}

void VoMemoryCyclic::setAlignment(std::uint8_t* header, std::uint64_t alignment) {
    std::memcpy(header + 8, &alignment, sizeof alignment);
}

std::uint8_t* VoMemoryCyclic::payloadOf(std::uint8_t* header) {
    return reinterpret_cast<std::uint8_t*>(roundUp(addr(header) + kHeaderSize, alignmentOf(header)));
}

void VoMemoryCyclic::writeEmptyMarker() {
    setNext(m_ringStart, nullptr);
    setAlignment(m_ringStart, 1);
    m_head = m_tail = m_ringStart;
}

VOerrno VoMemoryCyclic::regionPages(std::uint8_t* tail, std::uint8_t* head, bool empty, bool take) {
    if (!m_committer) return VO_EOK;
    std::uint8_t* end = ringEnd();
    std::uint8_t* pieces[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    if (empty) {
        pieces[0][0] = m_ringStart;
        pieces[0][1] = m_ringStart + kHeaderSize;
    } else if (head > tail) {
        pieces[0][0] = tail;
        pieces[0][1] = head < end ? head : end;
    } else {
        pieces[0][0] = tail;
        pieces[0][1] = end;
        pieces[1][0] = m_ringStart;
        pieces[1][1] = head;
    }
    VOerrno first = VO_EOK;
    for (int i = 0; i < 2; ++i) {
        if (pieces[i][1] <= pieces[i][0]) continue;
        std::uint64_t length = static_cast<std::uint64_t>(pieces[i][1] - pieces[i][0]);
        if (take) {
            VOerrno result = useAddressSpace(pieces[i][0], length);
            if (result != VO_EOK) {
                if (i == 1 && pieces[0][1] > pieces[0][0])
                    unusedAddressSpace(pieces[0][0], static_cast<std::uint64_t>(pieces[0][1] - pieces[0][0]));
                return result;
            }
        } else {
            VOerrno result = unusedAddressSpace(pieces[i][0], length);
            if (first == VO_EOK) first = result;
        }
    }
    return first;
}

VOerrno VoMemoryCyclic::moveRegion(std::uint8_t* oldTail, std::uint8_t* oldHead, bool oldEmpty,
                                   std::uint8_t* newTail, std::uint8_t* newHead, bool newEmpty) {
    if (!m_committer) return VO_EOK;
    VOerrno result = regionPages(newTail, newHead, newEmpty, true);
    if (result != VO_EOK) return result;
    regionPages(oldTail, oldHead, oldEmpty, false);
    return VO_EOK;
}

VOerrno VoMemoryCyclic::reinitialise() {
    if (m_initialised && m_committer) regionPages(m_tail, m_head, isEmpty(), false);
    m_initialised = false;
    computeRing();
    clearStats();
    if (!m_buffer || m_ringSize < kHeaderSize) return voErrnoSilent(VO_EINVAL);
    if (m_committer) {
        VOerrno result = useAddressSpace(m_ringStart, kHeaderSize);
        if (result != VO_EOK) return voErrnoSilent(result);
    }
    writeEmptyMarker();
    m_initialised = true;
    return VO_EOK;
}

bool VoMemoryCyclic::ready() { return m_initialised || reinitialise() == VO_EOK; }

std::size_t VoMemoryCyclic::getSizeUsed() const {
    if (!m_initialised) return 0;
    std::uint8_t* head = m_head < ringEnd() ? m_head : ringEnd();
    std::uint64_t used = (m_ringSize + static_cast<std::uint64_t>(head - m_tail)) % m_ringSize;
    if (used == 0 && !isEmpty()) used = m_ringSize;
    return used;
}

void* VoMemoryCyclic::createBlock(std::uint8_t* payload, std::size_t size, std::size_t alignment) {
    auto* newHead = reinterpret_cast<std::uint8_t*>(roundUp(addr(payload) + size, 4));
    bool wasEmpty = isEmpty();
    // A block whose pages cannot be had is not made.
    if (moveRegion(m_tail, m_head, wasEmpty, m_tail, newHead, false) != VO_EOK) return nullptr;
    setAlignment(m_head, alignment);
    setNext(m_head, newHead);
    m_head = newHead;
    ++m_allocationCount;
    ++m_liveCount;
    updateStats(getSizeUsed());
    fillNew(payload, size);
    return payload;
}

void* VoMemoryCyclic::allocate(std::size_t size, std::size_t alignment) {
    if (!ready()) return nullptr;
    if (alignment == 0) alignment = 1;
    if (alignment & (alignment - 1)) return nullptr;
    const std::uintptr_t end = addr(ringEnd());
    if (m_head > m_tail) {
        std::uintptr_t payload = roundUp(addr(m_head) + kHeaderSize, alignment);
        if (payload <= end && size <= end - payload) return createBlock(reinterpret_cast<std::uint8_t*>(payload), size, alignment);
        if (m_tail != m_ringStart) {
            std::uint8_t* newest = m_tail;
            while (nextOf(newest) != m_head) newest = nextOf(newest);
            if (moveRegion(m_tail, m_head, false, m_tail, m_ringStart, false) != VO_EOK) {
                voTrace("###\n### FATAL ERROR: VoMemoryCyclic::allocateAligned/useAddressSpace(m_tail=0x%08x, size=%u) "
                        "failed. Out of physical memory or Virtual memory problem ###\n###\n",
                        static_cast<unsigned>(addr(m_tail)), static_cast<unsigned>(end - addr(m_tail)));
                return nullptr;
            }
            m_head = m_ringStart;
            setNext(newest, m_ringStart);
        }
    }
    std::uintptr_t payload = roundUp(addr(m_head) + kHeaderSize, alignment);
    bool fitsBeforeTail = addr(m_tail) >= payload && addr(m_tail) - payload >= size;
    bool fitsEmpty = isEmpty() && payload <= end && size <= end - payload;
    if (!fitsBeforeTail && !fitsEmpty) return nullptr;
    return createBlock(reinterpret_cast<std::uint8_t*>(payload), size, alignment);
}

void* VoMemoryCyclic::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocate(size, alignment);
}

VOerrno VoMemoryCyclic::deallocate(void* address) {
    if (!address) return VO_EOK;
    if (!ready()) return VO_EINVAL;
    auto* p = static_cast<std::uint8_t*>(address);
    if (p < m_ringStart || p >= ringEnd()) return VO_EFAULT;
    if (isEmpty()) return VO_EINVAL;
    std::uint8_t* older = nullptr;
    std::uint8_t* block = m_tail;
    const std::uint8_t* head = m_head;
    for (std::uint32_t steps = 0;; ++steps) {
        if (payloadOf(block) == p) break;
        if (nextOf(block) == head || steps >= m_liveCount) return VO_EINVAL;
        older = block;
        block = nextOf(block);
    }
    if (older) {
        // Its space comes back when the older blocks go.
        setNext(older, nextOf(block));
    } else if (nextOf(block) == head) {
        if (moveRegion(m_tail, m_head, false, m_ringStart, m_ringStart, true) != VO_EOK)
            return voErrnoSilent(VO_ENOMEM);
        writeEmptyMarker();
    } else {
        std::uint8_t* newTail = nextOf(block);
        if (moveRegion(m_tail, m_head, false, newTail, m_head, false) != VO_EOK) return voErrnoSilent(VO_ENOMEM);
        m_tail = newTail;
    }
    ++m_freeCount;
    --m_liveCount;
    updateStats(getSizeUsed());
    return VO_EOK;
}

VOerrno VoMemoryCyclic::deallocate(void* address, std::size_t) { return deallocate(address); }

VOerrno VoMemoryCyclic::reallocDown(void*, std::size_t) { return voErrnoSilent(VO_EPERM); }

std::size_t VoMemoryCyclic::getLargestFreeBlock(std::size_t alignment) const {
    if (alignment == 0) alignment = 1;
    const std::uintptr_t end = addr(ringEnd());
    const std::uintptr_t start = addr(m_ringStart);
    if (!m_initialised) {
        std::uintptr_t p = roundUp(start + kHeaderSize, alignment);
        return end > p ? end - p : 0;
    }
    std::uintptr_t h = m_head > ringEnd() ? start : addr(m_head);
    std::uintptr_t p = roundUp(h + kHeaderSize, alignment);
    const std::uintptr_t tail = addr(m_tail);
    if (h < tail || (h == tail && !isEmpty())) return tail > p ? tail - p : 0;
    std::uintptr_t best = end > p ? end - p : 0;
    std::uintptr_t wrapped = roundUp(start + kHeaderSize, alignment);
    if (wrapped < tail && tail - wrapped > best) best = tail - wrapped;
    return best;
}

std::size_t VoMemoryCyclic::getAllocationSize(const void*) const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

VOerrno VoMemoryCyclic::checkIntegrity() const { return voErrnoSilent(VO_EPERM); }

bool VoMemoryCyclic::isAddressInRange(const void* address) const {
    auto* p = static_cast<const std::uint8_t*>(address);
    return p >= m_buffer && p < m_buffer + m_size;
}

}  // namespace vorn

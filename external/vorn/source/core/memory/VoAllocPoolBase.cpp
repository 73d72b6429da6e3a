#include "core/memory/VoAllocPoolBase.h"

#include <cstring>

#include "TovrashWindows.h"
#include "core/memory/VoVirtualMemoryCommitter.h"

namespace vorn {

namespace {

constexpr std::uint32_t kFillPattern = 0x7F80BEEF;

// Copies at most 31 characters; true when the text had to be cut.
bool copyName(char* buffer, const char* name) {
    if (!name) {
        buffer[0] = 0;
        return false;
    }
    std::size_t length = 0;
    while (length < VoAllocInitialiser::kNameCapacity - 1 && name[length]) ++length;
    std::memcpy(buffer, name, length);
    buffer[length] = 0;
    return name[length] != 0;
}

}  // namespace

std::uint32_t VoAllocInitialiser::s_defaultFlags = 0;
VoChildPoolCallback VoAllocPoolBase::s_childCreateCB = nullptr;
VoChildPoolCallback VoAllocPoolBase::s_childDestroyCB = nullptr;

VoAllocInitialiser::VoAllocInitialiser(std::uint32_t flags, const char* name, VoIAllocTracker* tracker)
    : m_flags(flags), m_tracker(tracker) {
    copyName(m_name, name);
}

VoAllocInitialiser::VoAllocInitialiser(const char* name) : VoAllocInitialiser(s_defaultFlags, name, nullptr) {}

VoAllocPoolBase::VoAllocPoolBase(const VoAllocInitialiser& initialiser)
    : m_tracker(initialiser.m_tracker), m_name(m_nameBuffer), m_flags(initialiser.m_flags) {
    copyName(m_nameBuffer, initialiser.m_name);
}

VOerrno VoAllocPoolBase::setSize(std::size_t) { return voErrnoSilent(VO_EPERM); }

VOerrno VoAllocPoolBase::getStats(VoAllocStats& stats) const {
    stats.allocationCount = m_allocationCount;
    stats.freeCount = m_freeCount;
    stats.liveCount = m_liveCount;
    stats.peakUsed = m_peakUsed;
    stats.averageSize = m_averageSize;
    stats.overhead = m_overhead;
    stats.failedCount = m_failedCount;
    stats.failedWithRoomCount = m_failedWithRoomCount;
    return VO_EOK;
}

VOerrno VoAllocPoolBase::setName(const char* name) {
    if (copyName(m_name, name)) return voErrnoSilent(VO_EOVERFLOW);
    return VO_EOK;
}

void VoAllocPoolBase::updateStats(std::uint64_t used) {
    if (used > m_peakUsed) m_peakUsed = used;
    m_averageSize = m_liveCount ? used / m_liveCount : 0;
}

void VoAllocPoolBase::clearStats() {
    m_allocationCount = m_freeCount = m_liveCount = 0;
    m_peakUsed = m_averageSize = m_overhead = 0;
    m_failedCount = m_failedWithRoomCount = 0;
}

void VoAllocPoolBase::fillNew(void* address, std::size_t size) const {
    if (m_flags & kPoolFlagZeroFill) voPoolFillZero(address, size);
    if (m_flags & kPoolFlagPatternFill) voPoolFillPattern32(address, size, kFillPattern);
}

VOerrno VoAllocPoolBase::reportError(VOerrno code, const char* format, va_list arguments,
                                     void (*dump)(VoAllocPoolBase&)) {
    char message[kMessageCapacity];
    message[0] = 0;
    if (format) {
        int written = Tovrash::tovrash_vsnprintf(message, sizeof message, format, arguments);
        // Too long: keep the cut text; not formattable: no text.
        if (written < 0 && std::memchr(message, 0, sizeof message)) message[0] = 0;
        message[sizeof message - 1] = 0;
    }
    if (dump && code == VO_ENOMEM && (m_flags & kPoolFlagDumpOnNoMem)) dump(*this);
    if (m_flags & kPoolFlagBreakOnFailure) Tovrash::DebugBreak();
    return voErrnoSilent(code);
}

VOerrno VoAllocPoolBase::handleError(VOerrno code, const char*, int, const char*, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const VOerrno result = reportError(code, format, arguments);
    va_end(arguments);
    return result;
}

VOerrno VoIVirtualPool::useAddressSpace(void* address, std::uint64_t size) {
    if (!m_committer || !m_committer->m_manager) return VO_EOK;
    return m_committer->m_manager->commitAddressSpace(address, size);
}

VOerrno VoIVirtualPool::unusedAddressSpace(void* address, std::uint64_t size) {
    if (!m_committer || !m_committer->m_manager) return VO_EOK;
    return m_committer->m_manager->decommitAddressSpace(address, size);
}

void* voAllocAligned(std::size_t size, std::size_t alignment) {
    return Tovrash::_aligned_malloc(size, alignment < 8 ? 8 : alignment);
}

void voFreeAligned(void* address) { Tovrash::_aligned_free(address); }

void voPoolFillZero(void* address, std::size_t size) { std::memset(address, 0, size); }

void voPoolFillPattern32(void* address, std::size_t size, std::uint32_t pattern) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(pattern), static_cast<unsigned char>(pattern >> 8),
                                    static_cast<unsigned char>(pattern >> 16),
                                    static_cast<unsigned char>(pattern >> 24)};
    auto* out = static_cast<unsigned char*>(address);
    for (std::size_t i = 0; i < size; ++i) out[i] = bytes[i & 3];
}

}  // namespace vorn

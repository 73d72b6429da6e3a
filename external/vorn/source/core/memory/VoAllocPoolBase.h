#pragma once
// Naming, tracking, flags and statistics common to every pool, the mix-in of
// pools that can run over reserved address space, and the process heap's
// aligned allocation.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoVirtualMemoryCommitter;

// Called with the parent pool and the child pool when a child pool is made
// or destroyed.
using VoChildPoolCallback = void (*)(VoIAllocPool* parent, VoIAllocPool* child);

class VoAllocPoolBase : public VoIAllocPool {
public:
    explicit VoAllocPoolBase(const VoAllocInitialiser& initialiser);
    ~VoAllocPoolBase() override = default;
    VoAllocPoolBase(const VoAllocPoolBase&) = delete;
    VoAllocPoolBase& operator=(const VoAllocPoolBase&) = delete;

    VOerrno setSize(std::size_t size) override;
    VOerrno getStats(VoAllocStats& stats) const override;
    const char* getName() const override { return m_name; }
    VOerrno setName(const char* name) override;
    VoIAllocTracker* getTracker() const override { return m_tracker; }
    void setTracker(VoIAllocTracker* tracker) override { m_tracker = tracker; }
    std::uint32_t getFlags() const override { return m_flags; }
    // The common error scheme (reportError); pools with more to do override it.
    VOerrno handleError(VOerrno code, const char* file, int line, const char* context, const char* format,
                        ...) override;

    void updateStats(std::uint64_t used);

    static VoChildPoolCallback s_childCreateCB;
    static VoChildPoolCallback s_childDestroyCB;

    static constexpr std::size_t kMessageCapacity = 1024;

protected:
    void clearStats();
    // Zero and pattern fills of a new allocation over the requested size.
    void fillNew(void* address, std::size_t size) const;
    // The one error scheme of all pools; `dump` runs between formatting and
    // the debugger break when the pool has something to dump.
    VOerrno reportError(VOerrno code, const char* format, va_list arguments,
                        void (*dump)(VoAllocPoolBase&) = nullptr);

    std::uint32_t m_allocationCount = 0;
    std::uint32_t m_freeCount = 0;
    std::uint32_t m_liveCount = 0;
    std::uint64_t m_peakUsed = 0;
    std::uint64_t m_averageSize = 0;
    std::uint64_t m_overhead = 0;
    std::uint32_t m_failedCount = 0;
    std::uint32_t m_failedWithRoomCount = 0;
    VoIAllocTracker* m_tracker;
    std::uint64_t m_nameCapacity = VoAllocInitialiser::kNameCapacity;
    char* m_name;
    std::uint32_t m_flags;

private:
    char m_nameBuffer[VoAllocInitialiser::kNameCapacity];
};

// Second base of pools that can run over reserved address space.
class VoIVirtualPool {
public:
    virtual ~VoIVirtualPool() = default;

    // Both give VO_EOK without a committer.
    VOerrno useAddressSpace(void* address, std::uint64_t size);
    VOerrno unusedAddressSpace(void* address, std::uint64_t size);

    VoVirtualMemoryCommitter* m_committer = nullptr;
};

// The process heap's aligned blocks; alignments below 8 become 8. No
// statistics are kept.
void* voAllocAligned(std::size_t size, std::size_t alignment);
void voFreeAligned(void* address);

// Fills of new allocations shared by the byte pools.
void voPoolFillZero(void* address, std::size_t size);
void voPoolFillPattern32(void* address, std::size_t size, std::uint32_t pattern);

}  // namespace vorn

#pragma once
#include <cstddef>
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

// Opaque: pools store it and hand it back.
class VoIAllocTracker;

// Pool flags, copied from the description into the pool.
inline constexpr std::uint32_t kPoolFlagAssertOnFail = 0x01;
inline constexpr std::uint32_t kPoolFlagDumpOnNoMem = 0x02;
inline constexpr std::uint32_t kPoolFlagBreakOnFailure = 0x04;
inline constexpr std::uint32_t kPoolFlagBoundsCheck = 0x08;
inline constexpr std::uint32_t kPoolFlagVerifyFree = 0x10;
inline constexpr std::uint32_t kPoolFlagZeroFill = 0x40;
inline constexpr std::uint32_t kPoolFlagPatternFill = 0x80;
inline constexpr std::uint32_t kPoolFlagPatternFree = 0x100;

struct VoAllocStats {
    std::uint32_t allocationCount = 0;
    std::uint32_t freeCount = 0;
    std::uint32_t liveCount = 0;
    std::uint64_t peakUsed = 0;
    std::uint64_t averageSize = 0;
    std::uint64_t overhead = 0;
    std::uint32_t failedCount = 0;
    std::uint32_t failedWithRoomCount = 0;
};

// The description of a pool before it exists. Pools that need more derive
// from it; these fields always come first.
struct VoAllocInitialiser {
    static constexpr std::size_t kNameCapacity = 32;
    // Flags of descriptions built from a name only; the application sets them.
    static std::uint32_t s_defaultFlags;

    VoAllocInitialiser(std::uint32_t flags, const char* name, VoIAllocTracker* tracker);
    explicit VoAllocInitialiser(const char* name);

    char m_name[kNameCapacity];
    std::uint32_t m_flags;
    VoIAllocTracker* m_tracker;
};

// Every engine object that owns memory allocates through one of these. The
// slot order is fixed: pools add their own operations after these.
class VoIAllocPool {
public:
    virtual ~VoIAllocPool() = default;

    virtual void* allocate(std::size_t size, std::size_t alignment) = 0;
    virtual void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) = 0;
    virtual VOerrno reallocDown(void* address, std::size_t newSize) = 0;
    virtual VOerrno deallocate(void* address) = 0;
    virtual VOerrno deallocate(void* address, std::size_t size) = 0;
    virtual VOerrno reinitialise() = 0;
    virtual void* getBuffer() const = 0;
    virtual std::size_t getSize() const = 0;
    virtual VOerrno setSize(std::size_t size) = 0;
    virtual std::size_t getSizeFree() const = 0;
    virtual std::size_t getSizeUsed() const = 0;
    virtual std::size_t getLargestFreeBlock(std::size_t alignment) const = 0;
    virtual std::size_t getAllocationSize(const void* address) const = 0;
    virtual VOerrno checkIntegrity() const = 0;
    virtual VOerrno getStats(VoAllocStats& stats) const = 0;
    virtual const char* getName() const = 0;
    virtual VOerrno setName(const char* name) = 0;
    virtual VoIAllocTracker* getTracker() const = 0;
    virtual void setTracker(VoIAllocTracker* tracker) = 0;
    virtual std::uint32_t getFlags() const = 0;
    virtual bool isThreadSafe() const = 0;
    virtual bool isAddressInRange(const void* address) const = 0;
    virtual VOerrno handleError(VOerrno code, const char* file, int line, const char* context,
                                const char* format, ...) = 0;
};

}  // namespace vorn

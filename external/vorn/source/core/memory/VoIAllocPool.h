#pragma once
#include <cstddef>
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoIAllocTracker;
struct VoAllocStats;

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

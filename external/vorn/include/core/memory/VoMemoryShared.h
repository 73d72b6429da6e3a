#pragma once
// Makes any pool fit for several threads: one recursive lock is taken around
// each of the pool's operations.

#include <cstdarg>
#include <cstring>
#include <utility>

#include "TovrashWindows.h"
#include "core/memory/VoAllocPoolBase.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

template <typename T>
class VoMemoryShared : public T {
public:
    template <typename... Args>
    explicit VoMemoryShared(Args&&... arguments) : T(std::forward<Args>(arguments)...) {}
    ~VoMemoryShared() override = default;

    void* allocate(std::size_t size, std::size_t alignment) override {
        VoCriticalSectionLock hold(m_lock);
        return T::allocate(size, alignment);
    }
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override {
        VoCriticalSectionLock hold(m_lock);
        return T::allocate(file, line, size, alignment);
    }
    VOerrno reallocDown(void* address, std::size_t newSize) override {
        VoCriticalSectionLock hold(m_lock);
        return T::reallocDown(address, newSize);
    }
    VOerrno deallocate(void* address) override {
        VoCriticalSectionLock hold(m_lock);
        return T::deallocate(address);
    }
    VOerrno deallocate(void* address, std::size_t) override {
        VoCriticalSectionLock hold(m_lock);
        return this->deallocate(address);  // the lock is recursive
    }
    VOerrno reinitialise() override {
        VoCriticalSectionLock hold(m_lock);
        return T::reinitialise();
    }
    void* getBuffer() const override {
        VoCriticalSectionLock hold(m_lock);
        return T::getBuffer();
    }
    std::size_t getSize() const override {
        VoCriticalSectionLock hold(m_lock);
        return T::getSize();
    }
    std::size_t getSizeUsed() const override {
        VoCriticalSectionLock hold(m_lock);
        return T::getSizeUsed();
    }
    std::size_t getLargestFreeBlock(std::size_t alignment) const override {
        VoCriticalSectionLock hold(m_lock);
        return T::getLargestFreeBlock(alignment);
    }
    std::size_t getAllocationSize(const void* address) const override {
        VoCriticalSectionLock hold(m_lock);
        return T::getAllocationSize(address);
    }
    VOerrno checkIntegrity() const override {
        VoCriticalSectionLock hold(m_lock);
        return T::checkIntegrity();
    }
    VOerrno getStats(VoAllocStats& stats) const override {
        VoCriticalSectionLock hold(m_lock);
        return T::getStats(stats);
    }
    bool isThreadSafe() const override { return true; }
    bool isAddressInRange(const void* address) const override { return T::isAddressInRange(address); }

    // Formats the message here and hands it to the pool's own scheme as
    // plain text. The lock is taken, not left: a caller need not hold it.
    VOerrno handleError(VOerrno code, const char* file, int line, const char* context, const char* format,
                        ...) override {
        char message[VoAllocPoolBase::kMessageCapacity];
        message[0] = 0;
        if (format) {
            va_list arguments;
            va_start(arguments, format);
            const int written = Tovrash::tovrash_vsnprintf(message, sizeof message, format, arguments);
            va_end(arguments);
            // Cut text stays (no terminator written); a template that cannot be
            // formatted leaves a terminated remnant, which is dropped.
            if (written < 0 && std::memchr(message, 0, sizeof message)) message[0] = 0;
            message[sizeof message - 1] = 0;
        }
        VoCriticalSectionLock hold(m_lock);
        return T::handleError(code, file, line, context, "%s", message);
    }

    const VoCriticalSection& getLock() const { return m_lock; }

protected:
    VoCriticalSection m_lock;
};

}  // namespace vorn

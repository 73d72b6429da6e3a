#pragma once
// Growable contiguous array over a pool, with a capacity and a maximum.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoPair.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

template <class T>
class VoArray {
public:
    static constexpr std::uint64_t kCapacityLimit = (std::uint64_t(1) << 61) - 1;

    explicit VoArray(VoIAllocPool& pool) : m_pool(&pool) {}
    ~VoArray() { capacitySet(0, kVoContainerUnlimited); }
    VoArray(const VoArray&) = delete;
    VoArray& operator=(const VoArray&) = delete;

    VoIAllocPool& getPool() const { return *m_pool; }
    std::uint64_t size() const { return static_cast<std::uint64_t>(m_end - m_begin); }
    bool empty() const { return m_end == m_begin; }
    std::uint64_t capacity() const { return m_capacity; }
    std::uint64_t maximum() const { return m_maximum; }

    T* begin() { return m_begin; }
    T* end() { return m_end; }
    const T* begin() const { return m_begin; }
    const T* end() const { return m_end; }
    T& operator[](std::uint64_t index) { return m_begin[index]; }
    const T& operator[](std::uint64_t index) const { return m_begin[index]; }
    T& back() { return m_end[-1]; }

    VOerrno capacitySet(std::uint64_t newCapacity, std::uint64_t newMaximum) {
        if (newCapacity > m_capacity) {
            if (newCapacity > kCapacityLimit) return voErrnoSilent(VO_ENOMEM);
            const std::uint64_t bytes = newCapacity * sizeof(T);
            if (bytes / sizeof(T) != newCapacity) return voErrnoSilent(VO_ENOMEM);
            T* block = static_cast<T*>(m_pool->allocate(static_cast<std::size_t>(bytes), kAlignment));
            if (!block) return voErrnoSilent(VO_ENOMEM);
            T* out = block;
            for (T* element = m_begin; element != m_end; ++element, ++out) {
                new (out) T(std::move_if_noexcept(*element));
                element->~T();
            }
            if (m_begin) m_pool->deallocate(m_begin);
            m_begin = block;
            m_end = out;
        } else if (newCapacity < m_capacity) {
            while (size() > newCapacity) (--m_end)->~T();
            if (newCapacity == 0) {
                if (m_begin) m_pool->deallocate(m_begin);
                m_begin = m_end = nullptr;
            } else {
                // A pool that cannot shrink in place keeps the larger block.
                m_pool->reallocDown(m_begin, static_cast<std::size_t>(newCapacity * sizeof(T)));
            }
        }
        m_capacity = newCapacity;
        m_maximum = newMaximum;
        return VO_EOK;
    }

    // Room for `required` elements by the growth rule.
    VOerrno reserve(std::uint64_t required) {
        if (required <= m_capacity) return VO_EOK;
        std::uint64_t capacity = 0;
        if (!voContainerGrowth(m_capacity, m_maximum, required, capacity)) return voErrnoSilent(VO_ENOMEM);
        return capacitySet(capacity, m_maximum);
    }

    VOerrno pushBack(const T& value) { return insert(size(), value); }

    // Inserts before `index` (at most size()).
    VOerrno insert(std::uint64_t index, const T& value) {
        if (index > size()) return voErrnoSilent(VO_EINVAL);
        if (size() == m_capacity) {
            T copy(value);  // the value may live in this array
            if (VOerrno result = reserve(size() + 1)) return result;
            return insertFits(index, std::move(copy));
        }
        return insertFits(index, T(value));
    }

    void remove(std::uint64_t index) {
        if (index >= size()) return;
        for (T* element = m_begin + index; element + 1 != m_end; ++element) *element = std::move(element[1]);
        (--m_end)->~T();
    }
    void popBack() {
        if (m_end != m_begin) (--m_end)->~T();
    }
    void clear() {
        while (m_end != m_begin) (--m_end)->~T();
    }

    // Exactly `count` elements; new ones are copies of `fill`.
    VOerrno resize(std::uint64_t count, const T& fill = T()) {
        if (count > m_capacity) {
            T copy(fill);
            if (VOerrno result = reserve(count)) return result;
            while (size() < count) new (m_end++) T(copy);
            return VO_EOK;
        }
        while (size() > count) (--m_end)->~T();
        while (size() < count) new (m_end++) T(fill);
        return VO_EOK;
    }

private:
    static constexpr std::size_t kAlignment = alignof(T) > 8 ? alignof(T) : 8;

    VOerrno insertFits(std::uint64_t index, T&& value) {
        if (index == size()) {
            new (m_end) T(std::move(value));
        } else {
            new (m_end) T(std::move(m_end[-1]));
            for (T* element = m_end - 1; element != m_begin + index; --element) *element = std::move(element[-1]);
            m_begin[index] = std::move(value);
        }
        ++m_end;
        return VO_EOK;
    }

    VoIAllocPool* m_pool;
    T* m_begin = nullptr;
    T* m_end = nullptr;
    std::uint64_t m_capacity = 0;
    std::uint64_t m_maximum = kVoContainerUnlimited;
};

// A fixed block of elements built once; the destructor frees the block
// without destroying elements one by one, so only trivial types fit.
template <class T>
class VoBasicArray {
    static_assert(std::is_trivially_destructible_v<T>, "elements are not destroyed one by one");

public:
    VoBasicArray(VoIAllocPool& pool, std::uint64_t count) : m_pool(&pool) {
        const std::uint64_t bytes = count * sizeof(T);
        if (count == 0 || bytes / sizeof(T) != count) return;
        m_elements = static_cast<T*>(pool.allocate(static_cast<std::size_t>(bytes), alignof(T)));
        if (!m_elements) {
            voErrnoSilent(VO_ENOMEM);
            return;
        }
        for (std::uint64_t i = 0; i < count; ++i) new (m_elements + i) T();
        m_count = count;
    }
    virtual ~VoBasicArray() {
        if (m_elements) m_pool->deallocate(m_elements);
    }
    VoBasicArray(const VoBasicArray&) = delete;
    VoBasicArray& operator=(const VoBasicArray&) = delete;

    std::uint64_t size() const { return m_count; }
    T* data() { return m_elements; }
    const T* data() const { return m_elements; }
    T& operator[](std::uint64_t index) { return m_elements[index]; }
    const T& operator[](std::uint64_t index) const { return m_elements[index]; }

private:
    VoIAllocPool* m_pool;
    std::uint64_t m_count = 0;
    T* m_elements = nullptr;
};

}  // namespace vorn

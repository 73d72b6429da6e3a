#pragma once
// A stack of texts in one fixed buffer from a pool: each entry is a 16-bit
// length (counting the terminator) followed by the characters and a zero.
// The buffer starts with an empty entry and never grows.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

template <class C>
class VoStackText {
public:
    VoStackText(VoIAllocPool& pool, std::size_t capacity) : m_pool(&pool) {
        if (capacity >= kHeader) {
            m_base = static_cast<std::uint8_t*>(pool.allocate(capacity, 2));
            if (m_base) m_capacity = capacity;
        }
        clear();
    }
    ~VoStackText() {
        if (m_base) m_pool->deallocate(m_base);
    }
    VoStackText(const VoStackText&) = delete;
    VoStackText& operator=(const VoStackText&) = delete;

    bool isAllocated() const { return m_base != nullptr; }
    std::size_t getCapacity() const { return m_capacity; }
    std::uint64_t getCount() const { return m_count; }

    void clear() {
        m_top = m_base;
        m_count = 0;
        if (m_base) std::memset(m_base, 0, kHeader);
    }

    // VO_EOVERFLOW (recorded) when the entry does not fit; else the copy.
    VOerrno push(const C* text, const C*& stored) {
        const std::size_t length = std::strlen(text) + 1;
        std::uint8_t* next = m_top ? m_top + kHeader + entryLength(m_top) : nullptr;
        if (!next || length > 0xFFFF || length + kHeader > std::size_t(m_base + m_capacity - next))
            return voErrnoSilent(VO_EOVERFLOW);
        const std::uint16_t stored16 = std::uint16_t(length);
        std::memcpy(next, &stored16, kHeader);
        std::memcpy(next + kHeader, text, length);
        m_top = next;
        ++m_count;
        stored = reinterpret_cast<const C*>(next + kHeader);
        return VO_EOK;
    }
    VOerrno push(const C* text) {
        const C* stored = nullptr;
        return push(text, stored);
    }

    // VO_ENOENT (recorded) when empty.
    VOerrno pop() {
        if (m_count == 0) return voErrnoSilent(VO_ENOENT);
        std::uint8_t* previous = m_base;
        for (std::uint8_t* entry = m_base; entry != m_top; entry += kHeader + entryLength(entry)) previous = entry;
        m_top = previous;
        --m_count;
        return VO_EOK;
    }

    // Entry i (0 the oldest), null outside.
    const C* get(std::uint64_t index) const {
        if (index >= m_count) return nullptr;
        const std::uint8_t* entry = m_base + kHeader;
        for (std::uint64_t i = 0; i < index; ++i) entry += kHeader + entryLength(entry);
        return reinterpret_cast<const C*>(entry + kHeader);
    }
    // The most recent entry, "" while empty.
    const C* top() const {
        static const C empty[1] = {0};
        return m_count ? reinterpret_cast<const C*>(m_top + kHeader) : empty;
    }

    // The first stored text equal to `text`, oldest first; null when none.
    const C* find(const C* text) const {
        const std::size_t length = std::strlen(text) + 1;
        const std::uint8_t* entry = m_base;
        for (std::uint64_t i = 0; i < m_count; ++i) {
            entry += kHeader + entryLength(entry);
            if (entryLength(entry) == length && std::memcmp(entry + kHeader, text, length) == 0)
                return reinterpret_cast<const C*>(entry + kHeader);
        }
        return nullptr;
    }

private:
    static constexpr std::size_t kHeader = 2;
    static std::uint16_t entryLength(const std::uint8_t* entry) {
        std::uint16_t length;
        std::memcpy(&length, entry, kHeader);
        return length;
    }

    VoIAllocPool* m_pool;
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_top = nullptr;
    std::size_t m_capacity = 0;
    std::uint64_t m_count = 0;
};

}  // namespace vorn

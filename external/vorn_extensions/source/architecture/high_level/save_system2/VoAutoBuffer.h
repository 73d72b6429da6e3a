#pragma once
// A block of pool memory that goes back to its pool with its owner.

#include <cstddef>

#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoAutoBuffer {
public:
    VoAutoBuffer(VoIAllocPool& pool, void* data, std::size_t size) : m_pool(&pool), m_data(data), m_size(size) {}
    ~VoAutoBuffer() {
        if (m_data) m_pool->deallocate(m_data);
    }
    VoAutoBuffer(const VoAutoBuffer&) = delete;
    VoAutoBuffer& operator=(const VoAutoBuffer&) = delete;

    void* getData() const { return m_data; }
    std::size_t getSize() const { return m_size; }

private:
    VoIAllocPool* m_pool;
    void* m_data;
    std::size_t m_size;
};

}  // namespace vorn

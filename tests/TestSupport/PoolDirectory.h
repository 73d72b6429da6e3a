#pragma once
// A memory-map directory whose pools are heaps the caller names and sizes,
// standing in for the memory maps' pools in tests and benchmarks.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryMapDirectory.h"

namespace tztest {

class PoolDirectory : public vorn::VoMemoryMapDirectory {
public:
    explicit PoolDirectory(vorn::VoIAllocPool& objects)
        : vorn::VoMemoryMapDirectory(objects, nullptr, nullptr, nullptr, false, "test") {}

    // A heap of `size` bytes under `name`.
    void addHeap(const char* name, std::size_t size) {
        m_buffers.emplace_back(new unsigned char[size]);
        m_heaps.emplace_back(new vorn::VoMemoryHeap(m_buffers.back().get(), size,
                                                    vorn::VoMemoryHeap::VoHeapInitialiser(name, 0)));
        m_pools[name] = m_heaps.back().get();
    }
    vorn::VoIAllocPool* getPoolByName(const char* name) override {
        auto found = m_pools.find(name);
        return found == m_pools.end() ? nullptr : found->second;
    }

private:
    std::vector<std::unique_ptr<unsigned char[]>> m_buffers;
    std::vector<std::unique_ptr<vorn::VoMemoryHeap>> m_heaps;
    std::map<std::string, vorn::VoIAllocPool*> m_pools;
};

}  // namespace tztest

#pragma once
// A root pool for container tests that can be told to refuse allocations.

#include <cstddef>

#include "core/memory/VoMemorySystem.h"

namespace vorn::test {

class FailingPool : public VoMemorySystem {
public:
    FailingPool() : VoMemorySystem(VoAllocInitialiser(0, "container_test", nullptr)) {}

    // Refuses every allocation after `allowed` more have succeeded.
    void failAfter(int allowed) { m_allowed = allowed; }
    void neverFail() { m_allowed = -1; }
    int allocations() const { return m_allocations; }

    void* allocateAligned(std::size_t size, std::size_t alignment) override {
        if (m_allowed == 0) return nullptr;
        if (m_allowed > 0) --m_allowed;
        ++m_allocations;
        return VoMemorySystem::allocateAligned(size, alignment);
    }

private:
    int m_allowed = -1;
    int m_allocations = 0;
};

}  // namespace vorn::test

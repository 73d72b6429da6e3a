#pragma once
// The game's service registry: one pointer slot per binding of the kind
// VoGameResource, each holding the published object of that type or null.
// It owns nothing it points to.

#include <cstdint>

#include "core/kernel/VoResource.h"

namespace vorn {

class VoIAllocPool;

class VoGameResource {
public:
    // Slots for every binding registered so far, all null. Without memory
    // for them the registry has no slots: every look-up answers null and
    // publishing does nothing.
    explicit VoGameResource(VoIAllocPool& pool);
    ~VoGameResource();
    VoGameResource(const VoGameResource&) = delete;
    VoGameResource& operator=(const VoGameResource&) = delete;

    template <class T, class Tag = vo_resource_default>
    T* get() const {
        const std::int32_t index = VoResourceBinding<VoGameResource, T, Tag>::s_index;
        return index >= 0 && index < m_slotCount ? static_cast<T*>(m_slots[index]) : nullptr;
    }
    // Null withdraws the object.
    template <class T, class Tag = vo_resource_default>
    void set(T* object) {
        const std::int32_t index = VoResourceBinding<VoGameResource, T, Tag>::s_index;
        if (index >= 0 && index < m_slotCount) m_slots[index] = object;
    }

    VoIAllocPool& getPool() const { return m_pool; }
    std::int32_t getSlotCount() const { return m_slotCount; }

private:
    VoIAllocPool& m_pool;
    void** m_slots = nullptr;
    std::int32_t m_slotCount = 0;
};

}  // namespace vorn

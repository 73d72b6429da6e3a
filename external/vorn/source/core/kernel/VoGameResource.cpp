#include "core/kernel/VoGameResource.h"

#include "core/memory/VoIAllocPool.h"

namespace vorn {

VoGameResource::VoGameResource(VoIAllocPool& pool) : m_pool(pool) {
    const std::int32_t count = VoResource<VoGameResource>::s_numBindings;
    if (count <= 0) return;
    void* memory = pool.allocate(sizeof(void*) * count, alignof(void*));
    if (!memory) return;
    m_slots = static_cast<void**>(memory);
    for (std::int32_t i = 0; i < count; ++i) m_slots[i] = nullptr;
    m_slotCount = count;
}

VoGameResource::~VoGameResource() {
    if (m_slots) m_pool.deallocate(m_slots);
}

}  // namespace vorn

#pragma once
// The front end's service registry: one pointer slot per binding of the
// kind FRONTIX::Resource, each holding the published object or null. It
// owns nothing it points to.

#include <cstdint>

#include "core/kernel/VoResource.h"

namespace vorn {
class VoPFX_Manager;
}

namespace FRONTIX {

class Resource {
public:
    template <class T, class Tag = vorn::vo_resource_default>
    T* get() const {
        const std::int32_t index = vorn::VoResourceBinding<Resource, T, Tag>::s_index;
        return index >= 0 && index < kSlotCount ? static_cast<T*>(m_slots[index]) : nullptr;
    }
    // Null withdraws the object.
    template <class T, class Tag = vorn::vo_resource_default>
    void set(T* object) {
        const std::int32_t index = vorn::VoResourceBinding<Resource, T, Tag>::s_index;
        if (index >= 0 && index < kSlotCount) m_slots[index] = object;
    }

private:
    static constexpr std::int32_t kSlotCount = 16;
    void* m_slots[kSlotCount] = {};
};

}  // namespace FRONTIX

VO_RESOURCE_BINDING_DECLARE(FRONTIX::Resource, vorn::VoPFX_Manager, vorn::vo_resource_default);

#include "news/ManualNewsSupplier.h"

#include <new>

#include "core/types/VoValueDictionary.h"

namespace game {

ManualNewsSupplier::ManualNewsSupplier(vorn::VoIAllocPool& pool, vorn::VoNewsCoordinator& coordinator,
                                       unsigned long capacity, unsigned long maximumCapacity)
    : m_pool(pool), m_metaData(pool) {
    if (capacity != 0 && m_metaData.capacitySet(capacity, maximumCapacity) != vorn::VO_EOK)
        vorn::voErrnoSilent(vorn::VO_ENOMEM);
    // Without room the array stays empty, with the maximum still recorded.
    if (m_metaData.capacity() == 0) m_metaData.capacitySet(0, maximumCapacity);
    if (void* memory = pool.allocate(sizeof(vorn::VoNewsCoordinatorSupplier), alignof(vorn::VoNewsCoordinatorSupplier))) {
        m_coordinatorLink = new (memory) vorn::VoNewsCoordinatorSupplier(coordinator);
        m_coordinatorLink->initialise(*this);
    } else {
        vorn::voErrnoSilent(vorn::VO_ENOMEM);
    }
}

ManualNewsSupplier::~ManualNewsSupplier() {
    if (m_coordinatorLink) m_coordinatorLink->deregisterAllNewsItems();
    destroyMetaData();
    if (m_coordinatorLink) {
        m_coordinatorLink->~VoNewsCoordinatorSupplier();
        m_pool.deallocate(m_coordinatorLink);
        m_coordinatorLink = nullptr;
    }
}

void ManualNewsSupplier::destroyMetaData() {
    for (vorn::VoValueDictionary* dictionary : m_metaData) {
        if (!dictionary) continue;
        dictionary->~VoValueDictionary();
        m_pool.deallocate(dictionary);
    }
    m_metaData.clear();
}

void ManualNewsSupplier::removeAll() {
    if (m_coordinatorLink) m_coordinatorLink->deregisterAllNewsItems();
    destroyMetaData();
}

vorn::VOerrno ManualNewsSupplier::getMetaData(std::int32_t index, const vorn::VoValueDictionary*& metaData) const {
    if (index < 0 || static_cast<std::uint64_t>(index) >= m_metaData.size()) return vorn::VO_EINVAL;
    metaData = m_metaData[static_cast<std::uint64_t>(index)];
    return vorn::VO_EOK;
}

}  // namespace game

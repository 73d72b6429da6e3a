#include "architecture/high_level/save_system2/VoSaveSystem2Types.h"

namespace vorn {

void* VoSaveSystem2SaveInfoExtra::createNewThumbnailBuffer(VoIAllocPool& pool) {
    m_thumbnailSize = 0;
    m_thumbnail.reset();
    void* data = pool.allocate(c_thumbnailCapacity, 16);
    if (!data) return nullptr;
    m_thumbnail = VoSmartPointer<VoAutoBuffer>::create(pool, pool, data, c_thumbnailCapacity);
    if (!m_thumbnail) {
        pool.deallocate(data);
        return nullptr;
    }
    return data;
}

}  // namespace vorn

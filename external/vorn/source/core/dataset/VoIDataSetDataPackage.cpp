#include "core/dataset/VoIDataSetDataPackage.h"

#include <cstring>

namespace vorn {

const VoStringStatic<260u> VoIDataSetDataPackage::s_dummyPath;
const char* const VoDataSetDataPackageBinary::s_typeId = "binary";
const char* const VoDataSetDataPackageError::s_typeId = "error";

bool VoIDataSetDataPackage::isTypeId(const char* typeId) const {
    const char* own = getTypeId();
    return typeId && own && std::strcmp(own, typeId) == 0;
}

VoBufferRO VoDataSetDataPackageBinary::getData() const {
    if (!m_buffer || !m_buffer->data) return {};
    const std::uint64_t size = getSize();
    // Never more than was allocated.
    return {m_buffer->data, size < m_buffer->size ? size : m_buffer->size};
}

void VoDataSetDataPackageBinary::releaseBuffer() {
    if (!m_buffer || !m_buffer->data) return;
    if (m_pool) m_pool->deallocate(m_buffer->data);
    m_buffer->data = nullptr;
    m_buffer->size = 0;
    if (m_size) *m_size = 0;
}

}  // namespace vorn

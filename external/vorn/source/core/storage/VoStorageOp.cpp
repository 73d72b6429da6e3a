#include "core/storage/VoStorageOp.h"

namespace vorn {

VoStorageOp::VoStorageOp(VoStorageDevice* device, VoIAllocPool* pool, std::uint32_t value,
                         VoRefPointerShared<VoStorageOp> parent)
    : VoRefCountAlloc(pool), m_device(device), m_signal(false, false), m_parent(parent), m_value(value) {}

VoStorageOp::~VoStorageOp() {
    if (m_deviceData) {
        m_deviceData->~DeviceData();
        if (m_deviceDataPool) m_deviceDataPool->deallocate(m_deviceData);
    }
}

void VoStorageOp::complete(VOerrno result, std::uint64_t byteCount) {
    m_result = result;
    m_byteCount = byteCount;
    if (m_parent && m_parent->hasEnded() && !m_parent->m_parent) m_parent = nullptr;
    m_signal.raise();
}

}  // namespace vorn

#include "core/storage/VoStorageOp.h"

#include "core/storage/VoFileStreamSlotPool.h"

namespace vorn {

VoStorageOp::VoStorageOp(VoStorageDevice* device, VoIAllocPool* pool, std::uint32_t value,
                         VoRefPointerShared<VoStorageOp> parent)
    : VoRefCountAlloc(pool), m_device(device), m_signal(false, false), m_parent(parent), m_value(value) {}

VoStorageOp::~VoStorageOp() { releaseDeviceData(); }

void VoStorageOp::releaseDeviceData() {
    DeviceData* data = m_deviceData;
    m_deviceData = nullptr;
    if (data) {
        data->~DeviceData();
        if (m_deviceDataPool) m_deviceDataPool->deallocate(data);
    }
    m_deviceDataPool = nullptr;
}

void VoStorageOp::garbageCollect() {
    if (m_sparePool) {
        releaseDeviceData();
        m_parent = nullptr;
        if (m_sparePool->keepSpare(this)) return;
    }
    VoRefCountAlloc::garbageCollect();
}

void VoStorageOp::renew(VoStorageDevice* device, std::uint32_t value) {
    m_device = device;
    m_value = value;
    m_result = VO_EINPROGRESS;
    m_byteCount = 0;
    m_mountSerial = 0;
    m_signal.reset();
}

void VoStorageOp::complete(VOerrno result, std::uint64_t byteCount) {
    m_result = result;
    m_byteCount = byteCount;
    if (m_parent && m_parent->hasEnded() && !m_parent->m_parent) m_parent = nullptr;
    m_signal.raise();
}

}  // namespace vorn

#pragma once
// One request that the storage manager hands to a device: counted, waited on
// through its signal, ended once by the device with a result and a byte
// count. Devices end it on their own threads; any thread may hold, poll or
// wait on it, and the last reference returns it to its pool.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoRefCount.h"
#include "core/memory/VoRefPointerShared.h"
#include "core/parallel/VoSignal.h"

namespace vorn {

class VoFileStreamSlotPool;
class VoStorageDevice;

class VoStorageOp : public VoRefCountAlloc {
public:
    // Per-device state a device may attach; destroyed with the operation.
    class DeviceData {
    public:
        virtual ~DeviceData() = default;
    };

    VoStorageOp(VoStorageDevice* device, VoIAllocPool* pool, std::uint32_t value,
                VoRefPointerShared<VoStorageOp> parent = VoRefPointerShared<VoStorageOp>());
    ~VoStorageOp() override;

    // Kept by m_sparePool when it takes it, else destroyed into its pool.
    void garbageCollect() override;
    // A recycled record made as construction leaves it, without a parent.
    void renew(VoStorageDevice* device, std::uint32_t value);

    // The completion rule every device applies: result and bytes first, the
    // link to an ended parent without a parent of its own dropped, then the
    // signal raised.
    void complete(VOerrno result, std::uint64_t byteCount);

    bool hasEnded() const { return m_signal.wait(0) == VO_EOK && m_result != VO_EINPROGRESS; }
    VOerrno wait(std::uint32_t milliseconds) const { return m_signal.wait(milliseconds); }

    VoStorageDevice* m_device;
    VoSignal m_signal;
    VOerrno m_result = VO_EINPROGRESS;
    VoRefPointerShared<VoStorageOp> m_parent;
    DeviceData* m_deviceData = nullptr;
    VoIAllocPool* m_deviceDataPool = nullptr;
    std::uint32_t m_value;
    std::uint64_t m_byteCount = 0;
    // The storage manager's number for the mount whose device serves the
    // record (0: none): a device made later at the same address is another.
    std::uint32_t m_mountSerial = 0;
    // Set when the record comes from this slot pool: an ended record stays
    // built there (building one makes a signal, which costs the system an
    // allocation), without its parent and device data.
    VoFileStreamSlotPool* m_sparePool = nullptr;

private:
    void releaseDeviceData();
};

using VoStorageOpRef = VoRefPointerShared<VoStorageOp>;

}  // namespace vorn

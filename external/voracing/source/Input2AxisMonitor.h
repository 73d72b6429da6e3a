#pragma once
// For rebinding: a snapshot of every axis of every connected device, and
// later the axes that moved far enough from it, each with the calibration
// type its new binding should get.

#include <cstdint>
#include <map>

#include "architecture/low_level/input2/VoInput2Types.h"
#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {
class VoInput2System;
}

namespace voRacing {

struct Input2AxisChange {
    vorn::VoInput2DeviceId device;
    vorn::VoInput2NameId axis;
    vorn::VoInput2CalibratorSettings::Type type = vorn::VoInput2CalibratorSettings::uniDirPos;
};

class Input2AxisMonitor {
public:
    Input2AxisMonitor(vorn::VoIAllocPool& pool, vorn::VoInput2System& system) : m_pool(pool), m_system(&system) {}
    virtual ~Input2AxisMonitor() = default;

    // A new snapshot of the connected devices' readings (-1 is no reading
    // and is not kept).
    void reset();
    // Appends what moved since the snapshot; the list is not cleared.
    vorn::VOerrno getChangedAxes(vorn::VoArray<Input2AxisChange>& changes) const;
    // Whether the axis may be bound with that calibration type.
    static bool isAxisValid(const vorn::VoInput2DeviceId& device, const vorn::VoInput2NameId& axis,
                            vorn::VoInput2CalibratorSettings::Type type);

private:
    vorn::VoIAllocPool& m_pool;
    vorn::VoInput2System* m_system;
    std::map<vorn::VoInput2DeviceId, std::map<vorn::VoInput2NameId, float>> m_snapshot;
};

}  // namespace voRacing

#pragma once
// The engine's action layer: game code asks for named actions in an action
// map picked by handle, and the map answers from the axes it binds to
// devices. One default map (handle 0xFFFFFFFF) always exists and follows
// every connected device; players' maps get handles from 0 upward.

#include <map>

#include "architecture/low_level/input2/VoInput2ActionMap.h"
#include "architecture/low_level/input2/VoInput2DeviceManager.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

class VoInput2System {
public:
    static const unsigned int s_defaultActionMapHandle;

    explicit VoInput2System(VoIAllocPool& pool);
    ~VoInput2System();
    VoInput2System(const VoInput2System&) = delete;
    VoInput2System& operator=(const VoInput2System&) = delete;

    VoInput2DeviceManager& getDeviceManager() { return m_deviceManager; }
    VoIAllocPool& getPool() const { return m_pool; }

    bool actionMapExists(unsigned int handle) const;
    // The lowest free handle; VO_EDOOFUS when none is left.
    VOerrno createActionMap(unsigned int& handle);
    // VO_EINVAL for the default map, VO_ENOENT for no map.
    VOerrno destroyActionMap(unsigned int handle);

    // Per-map operations: VO_ENOENT when the handle has no map.
    VOerrno getActionIds(unsigned int handle, VoArray<VoInput2NameId>& out);
    VOerrno addAction(unsigned int handle, const VoInput2NameId& action);
    VOerrno getAxisSpecs(unsigned int handle, const VoInput2NameId& action, VoArray<VoInput2AxisSpecifier>& out,
                         bool connectedOnly);
    VOerrno addAxis(unsigned int handle, const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier,
                    const VoInput2CalibratorSettings& settings);
    VOerrno getCalibrationSettings(unsigned int handle, const VoInput2NameId& action,
                                   const VoInput2AxisSpecifier& specifier, VoInput2CalibratorSettings& out);
    // Every action of the map: the first failure, else 0. VO_ENODEV for an
    // invalid device.
    VOerrno bindDevice(unsigned int handle, const VoInput2DeviceId& device);
    VOerrno removeUnboundAxes(unsigned int handle);
    VOerrno getBoundDevices(unsigned int handle, VoArray<VoInput2DeviceId>& out);

    VOerrno getAllConnectedDevices(VoArray<VoInput2DeviceId>& out) const {
        return m_deviceManager.getAllConnectedDevices(out);
    }

private:
    VoInput2ActionMap* find(unsigned int handle);

    VoIAllocPool& m_pool;
    VoInput2DeviceManager m_deviceManager;
    std::map<unsigned int, VoInput2ActionMap> m_actionMaps;
    VoCriticalSection m_actionMapLock;
};

}  // namespace vorn

#include "architecture/low_level/input2/VoInput2System.h"

namespace vorn {

const unsigned int VoInput2System::s_defaultActionMapHandle = 0xFFFFFFFF;

VoInput2System::VoInput2System(VoIAllocPool& pool) : m_pool(pool), m_deviceManager(pool) {
    m_actionMaps.emplace(s_defaultActionMapHandle, VoInput2ActionMap(pool, &m_deviceManager));
}

VoInput2System::~VoInput2System() = default;

VoInput2ActionMap* VoInput2System::find(unsigned int handle) {
    auto found = m_actionMaps.find(handle);
    return found == m_actionMaps.end() ? nullptr : &found->second;
}

bool VoInput2System::actionMapExists(unsigned int handle) const {
    VoCriticalSectionLock hold(m_actionMapLock);
    return m_actionMaps.count(handle) != 0;
}

VOerrno VoInput2System::createActionMap(unsigned int& handle) {
    VoCriticalSectionLock hold(m_actionMapLock);
    unsigned int candidate = 0;
    while (candidate != s_defaultActionMapHandle && m_actionMaps.count(candidate)) ++candidate;
    if (candidate == s_defaultActionMapHandle) return VO_EDOOFUS;
    m_actionMaps.emplace(candidate, VoInput2ActionMap(m_pool, &m_deviceManager));
    handle = candidate;
    return VO_EOK;
}

VOerrno VoInput2System::destroyActionMap(unsigned int handle) {
    if (handle == s_defaultActionMapHandle) return VO_EINVAL;
    VoCriticalSectionLock hold(m_actionMapLock);
    return m_actionMaps.erase(handle) ? VO_EOK : VO_ENOENT;
}

VOerrno VoInput2System::getActionIds(unsigned int handle, VoArray<VoInput2NameId>& out) {
    VoCriticalSectionLock hold(m_actionMapLock);
    VoInput2ActionMap* map = find(handle);
    if (!map) return VO_ENOENT;
    map->getActionIds(out);
    return VO_EOK;
}

VOerrno VoInput2System::addAction(unsigned int handle, const VoInput2NameId& action) {
    VoCriticalSectionLock hold(m_actionMapLock);
    VoInput2ActionMap* map = find(handle);
    return map ? map->addAction(action) : VO_ENOENT;
}

VOerrno VoInput2System::getAxisSpecs(unsigned int handle, const VoInput2NameId& action,
                                     VoArray<VoInput2AxisSpecifier>& out, bool connectedOnly) {
    VoCriticalSectionLock hold(m_actionMapLock);
    VoInput2ActionMap* map = find(handle);
    return map ? map->getAxisSpecs(action, out, connectedOnly) : VO_ENOENT;
}

VOerrno VoInput2System::addAxis(unsigned int handle, const VoInput2NameId& action,
                                const VoInput2AxisSpecifier& specifier, const VoInput2CalibratorSettings& settings) {
    VoCriticalSectionLock hold(m_actionMapLock);
    VoInput2ActionMap* map = find(handle);
    if (!map) return VO_ENOENT;
    VoInput2Action* found = map->findAction(action);
    return found ? found->addAxis(specifier, settings) : VO_ENOENT;
}

VOerrno VoInput2System::getCalibrationSettings(unsigned int handle, const VoInput2NameId& action,
                                               const VoInput2AxisSpecifier& specifier, VoInput2CalibratorSettings& out) {
    VoCriticalSectionLock hold(m_actionMapLock);
    VoInput2ActionMap* map = find(handle);
    return map ? map->getCalibrationSettings(action, specifier, out) : VO_ENOENT;
}

VOerrno VoInput2System::bindDevice(unsigned int handle, const VoInput2DeviceId& device) {
    VoCriticalSectionLock hold(m_actionMapLock);
    VoInput2ActionMap* map = find(handle);
    if (!map) return VO_ENOENT;
    if (!device.isValid()) return VO_ENODEV;
    VOerrno result = VO_EOK;
    for (auto& [name, action] : map->getActions()) {
        const VOerrno bound = action.bindDevice(device);
        if (result == VO_EOK) result = bound;
    }
    return result;
}

VOerrno VoInput2System::removeUnboundAxes(unsigned int handle) {
    VoCriticalSectionLock hold(m_actionMapLock);
    VoInput2ActionMap* map = find(handle);
    if (!map) return VO_ENOENT;
    for (auto& [name, action] : map->getActions()) action.removeUnboundAxes();
    return VO_EOK;
}

VOerrno VoInput2System::getBoundDevices(unsigned int handle, VoArray<VoInput2DeviceId>& out) {
    VoCriticalSectionLock hold(m_actionMapLock);
    VoInput2ActionMap* map = find(handle);
    if (!map) return VO_ENOENT;
    map->getBoundDevices(out);
    return VO_EOK;
}

}  // namespace vorn

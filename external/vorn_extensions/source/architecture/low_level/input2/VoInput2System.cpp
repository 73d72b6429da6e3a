#include "architecture/low_level/input2/VoInput2System.h"

#include <algorithm>
#include <cstring>

#include "core/xml/VoXmlReader.h"

namespace vorn {

const unsigned int VoInput2System::s_defaultActionMapHandle = 0xFFFFFFFF;

namespace {

const char* const s_libConfigNodeName = "LibConfig";
const char* const s_libConfigIdAttribute = "id";

bool holds(const std::vector<VoInput2DeviceId>& devices, const VoInput2DeviceId& device) {
    return std::find(devices.begin(), devices.end(), device) != devices.end();
}

// The device types a preset is offered for in the preset lists.
unsigned offeredTypeCount(const VoInput2ActionMap& preset) {
    const unsigned count = static_cast<unsigned>(preset.getDeviceTypeIds().size());
    return preset.getShouldBindAllDeviceTypes() ? std::min(count, 1u) : count;
}

template <class D>
bool addListener(std::mutex& lock, std::vector<D>& list, const D& listener) {
    std::lock_guard<std::mutex> hold(lock);
    if (std::find(list.begin(), list.end(), listener) != list.end()) return false;
    list.push_back(listener);
    return true;
}

template <class D>
std::vector<D> listeners(std::mutex& lock, const std::vector<D>& list) {
    std::lock_guard<std::mutex> hold(lock);
    return list;
}

}  // namespace

VoInput2System::VoInput2System(VoIAllocPool& pool) : m_pool(pool), m_deviceManager(pool) {
    m_deviceManager.setCallbacks(InputInterceptionDelegate(this, &VoInput2System::informDelegatesInputInterception),
                                 DeviceConnectionDelegate(this, &VoInput2System::deviceConnection));
    m_actionMaps.emplace(s_defaultActionMapHandle, VoInput2ActionMap(pool, &m_deviceManager));
}

VoInput2System::~VoInput2System() {
    // Libraries report their devices gone while they are destroyed; that must
    // not reach a system being torn down.
    m_deviceManager.setCallbacks(InputInterceptionDelegate(), DeviceConnectionDelegate());
}

VoInput2ActionMap* VoInput2System::find(unsigned int handle) {
    if (m_lastMap && m_lastHandle == handle) return m_lastMap;
    auto found = m_actionMaps.find(handle);
    if (found == m_actionMaps.end()) return nullptr;
    m_lastHandle = handle;
    m_lastMap = &found->second;
    return m_lastMap;
}

template <class R, class F>
R VoInput2System::processActionMap(unsigned int handle, R missing, F&& work) {
    VoCriticalSectionLock hold(m_actionMapLock);
    VoInput2ActionMap* map = find(handle);
    return map ? work(*map) : missing;
}

void VoInput2System::collectBoundDevices(const VoInput2ActionMap& map, Devices& out) const {
    VoArray<VoInput2DeviceId> devices(m_pool);
    map.getBoundDevices(devices);
    out.assign(devices.begin(), devices.end());
}

template <class F>
VOerrno VoInput2System::processActionMapDeviceCheck(unsigned int handle, bool onlyOnSuccess, F&& work) {
    Devices before, after;
    VOerrno result;
    {
        VoCriticalSectionLock hold(m_actionMapLock);
        VoInput2ActionMap* map = find(handle);
        if (!map) return VO_ENOENT;
        collectBoundDevices(*map, before);
        result = work(*map);
        collectBoundDevices(*map, after);
    }
    if (onlyOnSuccess && result != VO_EOK) return result;
    for (const VoInput2DeviceId& device : before)
        if (!holds(after, device)) notifyDeviceBound(false, handle, device);
    for (const VoInput2DeviceId& device : after)
        if (!holds(before, device)) notifyDeviceBound(true, handle, device);
    return result;
}

void VoInput2System::notifyDeviceBound(bool bound, unsigned int handle, const VoInput2DeviceId& device) {
    for (const DeviceBoundDelegate& listener : listeners(m_listenerLock, m_deviceBoundDelegates))
        listener(bound, handle, device);
}

void VoInput2System::notifyActionMapCreation(bool created, unsigned int handle) {
    for (const ActionMapCreationDelegate& listener : listeners(m_listenerLock, m_actionMapCreationDelegates))
        listener(created, handle);
}

// --- set-up from data -------------------------------------------------------

VOerrno VoInput2System::libraryConfig(VoXmlReader& reader) {
    if (VOerrno result = reader.documentBegin()) return result;
    VOerrno result = VO_EOK;
    VoXmlNode node;
    if ((result = reader.nodeFind(node, VoXmlNodeType::Element)) == VO_EOK) {
        VoXmlAttr attr;
        if (std::strcmp(node.text, s_libConfigNodeName) != 0) {
            result = VO_EINVAL;
        } else if (reader.attributeFind(attr, s_libConfigIdAttribute) != VO_EOK) {
            result = VO_ENOATTR;
        } else {
            VoInput2Library* library = m_deviceManager.getLibrary(VoInput2NameId(attr.value));
            result = library ? library->xmlConfig(reader) : VO_ENOENT;
        }
        reader.nodeEnd();
    }
    reader.documentEnd();
    return result;
}

VOerrno VoInput2System::createPresets(VoXmlReader& reader) {
    if (VOerrno result = reader.documentBegin()) return result;
    VOerrno noted = VO_EOK;
    for (;;) {
        VoInput2ActionMap preset(m_pool, &m_deviceManager);
        const VOerrno read = preset.configure(reader);
        if (read != VO_EOK) {
            // Running out of elements ends the list; anything else is a bad
            // element, reported rather than passed over as success.
            if (read != VO_ENOMSG) noted = read;
            break;
        }
        VoCriticalSectionLock hold(m_presetLock);
        if (findPreset(preset.getName())) {
            noted = VO_EALREADY;
        } else {
            m_presets.push_back(preset);
            noted = VO_EOK;
        }
    }
    reader.documentEnd();
    return noted;
}

// --- per frame --------------------------------------------------------------

VOerrno VoInput2System::updateDevices(double elapsed) {
    for (unsigned i = 0; i < m_deviceManager.getLibraryCount(); ++i) m_deviceManager.getLibraryAt(i)->update(elapsed);
    return VO_EOK;
}

void VoInput2System::updateActionMaps() {
    VoCriticalSectionLock hold(m_actionMapLock);
    for (auto& entry : m_actionMaps) entry.second.update();
}

// --- action-map life cycle --------------------------------------------------

void VoInput2System::getActionMapHandles(VoArray<unsigned int>& out) const {
    VoCriticalSectionLock hold(m_actionMapLock);
    for (const auto& entry : m_actionMaps) out.pushBack(entry.first);
}

bool VoInput2System::actionMapExists(unsigned int handle) const {
    VoCriticalSectionLock hold(m_actionMapLock);
    return m_actionMaps.count(handle) != 0;
}

VOerrno VoInput2System::createActionMap(unsigned int& handle) {
    unsigned int candidate = 0;
    {
        VoCriticalSectionLock hold(m_actionMapLock);
        for (const auto& entry : m_actionMaps) {
            if (entry.first != candidate) break;
            ++candidate;
        }
        if (candidate == s_defaultActionMapHandle) return VO_EDOOFUS;
        m_actionMaps.emplace(candidate, VoInput2ActionMap(m_pool, &m_deviceManager));
    }
    handle = candidate;
    notifyActionMapCreation(true, candidate);
    return VO_EOK;
}

VOerrno VoInput2System::destroyActionMap(unsigned int handle) {
    if (handle == s_defaultActionMapHandle) return VO_EINVAL;
    Devices bound;
    {
        VoCriticalSectionLock hold(m_actionMapLock);
        auto found = m_actionMaps.find(handle);
        if (found == m_actionMaps.end()) return VO_ENOENT;
        collectBoundDevices(found->second, bound);
        if (m_lastMap == &found->second) m_lastMap = nullptr;
        m_actionMaps.erase(found);
    }
    for (const VoInput2DeviceId& device : bound) notifyDeviceBound(false, handle, device);
    notifyActionMapCreation(false, handle);
    return VO_EOK;
}

VOerrno VoInput2System::buildDefaultActionMap(unsigned int handle) {
    const VOerrno result = processActionMapDeviceCheck(handle, false, [this](VoInput2ActionMap& map) {
        map = VoInput2ActionMap(m_pool, &m_deviceManager);
        VoArray<VoInput2DeviceId> devices(m_pool);
        m_deviceManager.getAllConnectedDevices(devices);
        for (const VoInput2DeviceId& device : devices) addDevice(map, device);
        return VO_EOK;
    });
    if (result == VO_EOK) notifyActionMapCreation(true, handle);
    return result;
}

VOerrno VoInput2System::mergeActionMaps(unsigned int handle, VoInput2DeviceId device) {
    return processActionMapDeviceCheck(handle, false, [this, &device](VoInput2ActionMap& map) {
        addDevice(map, device);
        return VO_EOK;
    });
}

const VoInput2ActionMap* VoInput2System::findPreset(const VoInput2NameId& name) const {
    for (const VoInput2ActionMap& preset : m_presets)
        if (preset.getName() == name) return &preset;
    return nullptr;
}

const VoInput2ActionMap* VoInput2System::choosePreset(const VoInput2DeviceId& device) const {
    VoInput2Library* library = m_deviceManager.getLibrary(device.getLibraryId());
    const VoInput2NameId locale = library ? library->getDeviceLocale(device) : VoInput2NameId();
    const VoInput2ActionMap* chosen = nullptr;
    unsigned int best = 0xFFFFFFFF;
    for (const VoInput2ActionMap& preset : m_presets) {
        const auto& types = preset.getDeviceTypeIds();
        const auto& locales = preset.getLocaleIds();
        if (std::find(types.begin(), types.end(), device.getDeviceTypeId()) == types.end()) continue;
        if (!locales.empty() && std::find(locales.begin(), locales.end(), locale) == locales.end()) continue;
        if (preset.getPriority() < best) {
            best = preset.getPriority();
            chosen = &preset;
        }
    }
    return chosen;
}

void VoInput2System::addDevice(VoInput2ActionMap& map, const VoInput2DeviceId& device) {
    VoCriticalSectionLock hold(m_presetLock);
    const VoInput2ActionMap* preset = choosePreset(device);
    if (!preset) return;
    for (const auto& entry : preset->getActions()) map.addAction(entry.second, true, true);
    map.setForceWheel(preset->getForceWheel());
    for (auto& entry : map.getActions()) entry.second.bindDevice(device);
}

VOerrno VoInput2System::setActionMapToPreset(unsigned int handle, const VoInput2NameId& name) {
    return processActionMap(handle, VO_ENOENT, [this, &name](VoInput2ActionMap& map) {
        VoCriticalSectionLock hold(m_presetLock);
        const VoInput2ActionMap* preset = findPreset(name);
        if (!preset) return VO_ENOENT;
        for (auto& entry : map.getActions()) entry.second.removeAllAxes();
        VOerrno result = VO_EOK;
        for (const auto& entry : preset->getActions()) {
            const VOerrno added = map.addAction(entry.second, true, true);
            if (result == VO_EOK) result = added;
        }
        map.setForceWheel(preset->getForceWheel());
        return result;
    });
}

VOerrno VoInput2System::addActionsFromPreset(unsigned int handle, const VoInput2NameId& name,
                                             const VoArray<VoInput2NameId>& actions) {
    return processActionMap(handle, VO_ENOENT, [this, &name, &actions](VoInput2ActionMap& map) {
        VoCriticalSectionLock hold(m_presetLock);
        const VoInput2ActionMap* preset = findPreset(name);
        if (!preset) return VO_ENOENT;
        VoArray<VoInput2AxisSpecifier> specs(m_pool);
        for (const VoInput2NameId& action : actions) {
            specs.clear();
            if (preset->getAxisSpecs(action, specs, false) != VO_EOK) continue;
            for (const VoInput2AxisSpecifier& spec : specs) {
                VoInput2CalibratorSettings settings;
                if (preset->getCalibrationSettings(action, spec, settings) != VO_EOK) continue;
                map.addAction(action);
                map.findAction(action)->addAxis(spec, settings);
            }
        }
        return VO_EOK;
    });
}

VOerrno VoInput2System::createActionMapBackup(unsigned int handle) {
    return processActionMap(handle, VO_ENOENT, [this, handle](VoInput2ActionMap& map) {
        VoCriticalSectionLock hold(m_backupLock);
        return m_backups.emplace(handle, map).second ? VO_EOK : VO_EALREADY;
    });
}

VOerrno VoInput2System::restoreActionMapFromBackup(unsigned int handle) {
    return processActionMap(handle, VO_ENOENT, [this, handle](VoInput2ActionMap& map) {
        VoCriticalSectionLock hold(m_backupLock);
        auto found = m_backups.find(handle);
        if (found == m_backups.end()) return VO_ENOENT;
        map = found->second;
        return VO_EOK;
    });
}

VOerrno VoInput2System::destroyActionMapBackup(unsigned int handle) {
    VoCriticalSectionLock hold(m_backupLock);
    return m_backups.erase(handle) ? VO_EOK : VO_ENOENT;
}

bool VoInput2System::haveActionMapBackup(unsigned int handle) const {
    VoCriticalSectionLock hold(m_backupLock);
    return m_backups.count(handle) != 0;
}

VOerrno VoInput2System::actionMapEqualsBackup(unsigned int handle, bool& equal) {
    return processActionMap(handle, VO_ENOENT, [this, handle, &equal](VoInput2ActionMap& map) {
        VoCriticalSectionLock hold(m_backupLock);
        auto found = m_backups.find(handle);
        if (found == m_backups.end()) return VO_ENOENT;
        equal = map == found->second;
        return VO_EOK;
    });
}

// --- presets ----------------------------------------------------------------

void VoInput2System::getPresetNames(VoArray<VoInput2NameId>& out, const VoArray<VoInput2NameId>& deviceTypes) const {
    VoCriticalSectionLock hold(m_presetLock);
    for (const VoInput2ActionMap& preset : m_presets) {
        const unsigned count = offeredTypeCount(preset);
        bool offered = false;
        for (unsigned i = 0; i < count && !offered; ++i)
            offered = std::find(deviceTypes.begin(), deviceTypes.end(), preset.getDeviceTypeIds()[i]) != deviceTypes.end();
        if (offered) out.pushBack(preset.getName());
    }
}

void VoInput2System::getPresets(const VoArray<VoInput2DeviceId>& devices,
                                VoArray<VoPair<VoInput2DeviceId, VoInput2NameId>>& out) const {
    VoCriticalSectionLock hold(m_presetLock);
    for (const VoInput2DeviceId& device : devices)
        for (const VoInput2ActionMap& preset : m_presets) {
            const auto& types = preset.getDeviceTypeIds();
            const auto end = types.begin() + offeredTypeCount(preset);
            if (std::find(types.begin(), end, device.getDeviceTypeId()) != end)
                out.pushBack(voMakePair(device, preset.getName()));
        }
}

unsigned int VoInput2System::getPriorityForPreset(const VoInput2NameId& name) const {
    VoCriticalSectionLock hold(m_presetLock);
    const VoInput2ActionMap* preset = findPreset(name);
    return preset ? preset->getPriority() : 0xFFFFFFFF;
}

VOerrno VoInput2System::getDeviceTypeIdsForPreset(const VoInput2NameId& name, VoArray<VoInput2NameId>& out) const {
    VoCriticalSectionLock hold(m_presetLock);
    out.clear();
    const VoInput2ActionMap* preset = findPreset(name);
    if (!preset) return VO_ENOENT;
    for (const VoInput2NameId& type : preset->getDeviceTypeIds()) out.pushBack(type);
    return VO_EOK;
}

void VoInput2System::getLocaleIdsForPreset(const VoInput2NameId& name, VoArray<VoInput2NameId>& out) const {
    VoCriticalSectionLock hold(m_presetLock);
    if (const VoInput2ActionMap* preset = findPreset(name))
        for (const VoInput2NameId& locale : preset->getLocaleIds()) out.pushBack(locale);
}

VOerrno VoInput2System::getShouldBindAllDevicesForPreset(const VoInput2NameId& name, bool& out) const {
    VoCriticalSectionLock hold(m_presetLock);
    const VoInput2ActionMap* preset = findPreset(name);
    if (!preset) return VO_ENOENT;
    out = preset->getShouldBindAllDeviceTypes();
    return VO_EOK;
}

// --- one map ----------------------------------------------------------------

VOerrno VoInput2System::getActionIds(unsigned int handle, VoArray<VoInput2NameId>& out) {
    return processActionMap(handle, VO_ENOENT, [&out](VoInput2ActionMap& map) {
        map.getActionIds(out);
        return VO_EOK;
    });
}

VOerrno VoInput2System::addAction(unsigned int handle, const VoInput2NameId& action) {
    return processActionMap(handle, VO_ENOENT, [&action](VoInput2ActionMap& map) { return map.addAction(action); });
}

VOerrno VoInput2System::getAxisSpecs(unsigned int handle, const VoInput2NameId& action,
                                     VoArray<VoInput2AxisSpecifier>& out, bool connectedOnly) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        return map.getAxisSpecs(action, out, connectedOnly);
    });
}

VOerrno VoInput2System::getActionRedirect(unsigned int handle, VoInput2NameId& action) {
    return processActionMap(handle, VO_ENOENT, [&action](VoInput2ActionMap& map) {
        action = map.redirect(action);
        return VO_EOK;
    });
}

VOerrno VoInput2System::redirectAction(unsigned int handle, const VoInput2NameId& from, const VoInput2NameId& to) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        return to.isEmpty() ? map.removeActionRedirect(from) : map.addActionRedirect(from, to);
    });
}

VOerrno VoInput2System::addAxis(unsigned int handle, const VoInput2NameId& action,
                                const VoInput2AxisSpecifier& specifier, const VoInput2CalibratorSettings& settings) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        VoInput2Action* found = map.findAction(action);
        return found ? found->addAxis(specifier, settings) : VO_ENOENT;
    });
}

VOerrno VoInput2System::removeAxis(unsigned int handle, const VoInput2NameId& action,
                                   const VoInput2AxisSpecifier& specifier) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        VoInput2Action* found = map.findAction(action);
        return found ? found->removeAxis(specifier) : VO_ENOENT;
    });
}

VOerrno VoInput2System::removeAllAxes(unsigned int handle) {
    return processActionMap(handle, VO_ENOENT, [](VoInput2ActionMap& map) {
        for (auto& entry : map.getActions()) entry.second.removeAllAxes();
        return VO_EOK;
    });
}

VOerrno VoInput2System::removeAllAxes(unsigned int handle, const VoInput2NameId& action) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        VoInput2Action* found = map.findAction(action);
        if (!found) return VO_ENOENT;
        found->removeAllAxes();
        return VO_EOK;
    });
}

VOerrno VoInput2System::removeUnboundAxes(unsigned int handle) {
    return processActionMap(handle, VO_ENOENT, [](VoInput2ActionMap& map) {
        for (auto& entry : map.getActions()) entry.second.removeUnboundAxes();
        return VO_EOK;
    });
}

VOerrno VoInput2System::bindDevice(unsigned int handle, const VoInput2DeviceId& device) {
    return processActionMapDeviceCheck(handle, true, [&device](VoInput2ActionMap& map) {
        if (!device.isValid()) return VO_ENODEV;
        VOerrno result = VO_EOK;
        for (auto& entry : map.getActions()) {
            const VOerrno bound = entry.second.bindDevice(device);
            if (result == VO_EOK) result = bound;
        }
        return result;
    });
}

VOerrno VoInput2System::unbindDevice(unsigned int handle, const VoInput2DeviceId& device) {
    return processActionMapDeviceCheck(handle, true, [&device](VoInput2ActionMap& map) {
        for (auto& entry : map.getActions()) entry.second.unbindDevice(device);
        return VO_EOK;
    });
}

VOerrno VoInput2System::unbindAllAxes(unsigned int handle) { return unbindDevice(handle, VoInput2DeviceId()); }

VOerrno VoInput2System::hasBoundDevice(unsigned int handle, const VoInput2DeviceId& device, bool& out) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        out = false;
        for (const auto& entry : map.getActions()) out = out || entry.second.hasBoundDevice(device);
        return VO_EOK;
    });
}

VOerrno VoInput2System::hasBoundDevice(unsigned int handle, const VoInput2NameId& action,
                                       const VoInput2DeviceId& device, bool& out) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        VoInput2Action* found = map.findAction(action);
        if (!found) return VO_ENOENT;
        out = found->hasBoundDevice(device);
        return VO_EOK;
    });
}

VOerrno VoInput2System::getBoundDevices(unsigned int handle, VoArray<VoInput2DeviceId>& out) {
    return processActionMap(handle, VO_ENOENT, [&out](VoInput2ActionMap& map) {
        map.getBoundDevices(out);
        return VO_EOK;
    });
}

VOerrno VoInput2System::getBoundDevices(unsigned int handle, const VoInput2NameId& action,
                                        VoArray<VoInput2DeviceId>& out) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        VoInput2Action* found = map.findAction(action);
        if (!found) return VO_ENOENT;
        found->getBoundDevices(out);
        return VO_EOK;
    });
}

VOerrno VoInput2System::getBoundDevice(unsigned int handle, const VoInput2NameId& action,
                                       const VoInput2AxisSpecifier& specifier, VoInput2DeviceId& out) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        return map.getBoundDevice(action, specifier, out);
    });
}

float VoInput2System::getCurrentValue(unsigned int handle, const VoInput2NameId& action) {
    return processActionMap(handle, 0.0f, [&action](VoInput2ActionMap& map) {
        float value = 0.0f;
        if (const VoInput2Action* found = map.findRedirected(action))
            for (const VoInput2Axis& axis : found->getAxes()) value = std::max(value, axis.m_value);
        return value;
    });
}

float VoInput2System::getCurrentValueAboveThreshold(unsigned int handle, const VoInput2NameId& action) {
    return processActionMap(handle, 0.0f, [&action](VoInput2ActionMap& map) {
        float value = 0.0f;
        if (const VoInput2Action* found = map.findRedirected(action))
            for (const VoInput2Axis& axis : found->getAxes()) value = std::max(value, axis.m_valueAboveThreshold);
        return value;
    });
}

bool VoInput2System::isActionHeld(unsigned int handle, const VoInput2NameId& action) {
    return processActionMap(handle, false, [&action](VoInput2ActionMap& map) {
        const VoInput2Action* found = map.findRedirected(action);
        return found && found->anyHeld();
    });
}

bool VoInput2System::isActionPressed(unsigned int handle, const VoInput2NameId& action) {
    return processActionMap(handle, false, [&action](VoInput2ActionMap& map) {
        const VoInput2Action* found = map.findRedirected(action);
        return found && found->anyPressed();
    });
}

bool VoInput2System::isActionReleased(unsigned int handle, const VoInput2NameId& action) {
    return processActionMap(handle, false, [&action](VoInput2ActionMap& map) {
        const VoInput2Action* found = map.findRedirected(action);
        return found && found->anyReleased();
    });
}

bool VoInput2System::isAxisHeld(unsigned int handle, const VoInput2NameId& action,
                                const VoInput2AxisSpecifier& specifier) {
    return processActionMap(handle, false, [&](VoInput2ActionMap& map) { return map.isHeld(action, specifier); });
}

VOerrno VoInput2System::setCalibrationSettings(unsigned int handle, const VoInput2NameId& action,
                                               const VoInput2AxisSpecifier& specifier,
                                               const VoInput2CalibratorSettings& settings) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        VoInput2Action* found = map.findRedirected(action);
        return found ? found->setCalibrationSettings(specifier, settings) : VO_ENOENT;
    });
}

VOerrno VoInput2System::getCalibrationSettings(unsigned int handle, const VoInput2NameId& action,
                                               const VoInput2AxisSpecifier& specifier, VoInput2CalibratorSettings& out) {
    return processActionMap(handle, VO_ENOENT, [&](VoInput2ActionMap& map) {
        return map.getCalibrationSettings(action, specifier, out);
    });
}

int VoInput2System::getForcedWheelSetting(unsigned int handle) {
    return processActionMap(handle, -1, [](VoInput2ActionMap& map) { return map.getForceWheel(); });
}

// --- devices ----------------------------------------------------------------

unsigned int VoInput2System::getNumConnectedDevices() const {
    VoArray<VoInput2DeviceId> devices(m_pool);
    if (m_deviceManager.getAllConnectedDevices(devices) != VO_EOK) return 0;
    return static_cast<unsigned int>(devices.size());
}

void VoInput2System::getAxisIds(const VoInput2DeviceId& device, VoArray<VoInput2NameId>& out) const {
    if (VoInput2Library* library = getLibrary(device.getLibraryId())) library->getAxisIds(device, out);
}

float VoInput2System::getCurrentValue(const VoInput2DeviceId& device, const VoInput2NameId& axis) const {
    VoInput2Library* library = getLibrary(device.getLibraryId());
    return library ? library->getCurrentValue(device, axis) : -1.0f;
}

bool VoInput2System::deviceSupportsVibration(const VoInput2DeviceId& device) const {
    VoInput2Library* library = getLibrary(device.getLibraryId());
    return library && library->deviceSupportsVibration(device);
}

bool VoInput2System::deviceSupportsForceFeedback(const VoInput2DeviceId& device) const {
    VoInput2Library* library = getLibrary(device.getLibraryId());
    return library && library->deviceSupportsForceFeedback(device);
}

void VoInput2System::setTextEntryBuffer(VoInput2TextEntryBuffer* buffer) {
    for (unsigned i = 0; i < m_deviceManager.getLibraryCount(); ++i)
        m_deviceManager.getLibraryAt(i)->setTextEntryBuffer(buffer);
}

// --- listeners --------------------------------------------------------------

bool VoInput2System::addDeviceConnectionDelegate(const DeviceConnectionDelegate& listener) {
    return addListener(m_listenerLock, m_deviceConnectionDelegates, listener);
}

bool VoInput2System::removeDeviceConnectionDelegate(const DeviceConnectionDelegate& listener) {
    std::unique_lock<std::mutex> hold(m_listenerLock);
    auto found = std::find(m_deviceConnectionDelegates.begin(), m_deviceConnectionDelegates.end(), listener);
    if (found == m_deviceConnectionDelegates.end()) return false;
    m_deviceConnectionDelegates.erase(found);
    // A call on this thread is the caller itself and must not be waited for.
    const std::thread::id self = std::this_thread::get_id();
    m_listenerIdle.wait(hold, [&] {
        for (const auto& call : m_connectionCallsInFlight)
            if (call.first == listener && call.second != self) return false;
        return true;
    });
    return true;
}

bool VoInput2System::addActionMapCreationDelegate(const ActionMapCreationDelegate& listener) {
    return addListener(m_listenerLock, m_actionMapCreationDelegates, listener);
}

bool VoInput2System::addDeviceBoundDelegate(const DeviceBoundDelegate& listener) {
    return addListener(m_listenerLock, m_deviceBoundDelegates, listener);
}

void VoInput2System::informDelegatesInputInterception(bool intercepted) {
    for (const InputInterceptionDelegate& listener : listeners(m_listenerLock, m_inputInterceptionDelegates))
        listener(intercepted);
}

void VoInput2System::deviceConnection(bool connected, const VoInput2DeviceId& device) {
    const std::thread::id self = std::this_thread::get_id();
    for (const DeviceConnectionDelegate& listener : listeners(m_listenerLock, m_deviceConnectionDelegates)) {
        {
            // One removed since the copy was taken may already be gone.
            std::lock_guard<std::mutex> hold(m_listenerLock);
            if (std::find(m_deviceConnectionDelegates.begin(), m_deviceConnectionDelegates.end(), listener) ==
                m_deviceConnectionDelegates.end())
                continue;
            m_connectionCallsInFlight.emplace_back(listener, self);
        }
        listener(connected, device);
        {
            std::lock_guard<std::mutex> hold(m_listenerLock);
            auto call = std::find(m_connectionCallsInFlight.begin(), m_connectionCallsInFlight.end(),
                                  std::make_pair(listener, self));
            if (call != m_connectionCallsInFlight.end()) m_connectionCallsInFlight.erase(call);
        }
        m_listenerIdle.notify_all();
    }
    if (connected) {
        mergeActionMaps(s_defaultActionMapHandle, device);
        return;
    }
    VoArray<unsigned int> handles(m_pool);
    getActionMapHandles(handles);
    for (unsigned int handle : handles) unbindDevice(handle, device);
    removeUnboundAxes(s_defaultActionMapHandle);
}

}  // namespace vorn

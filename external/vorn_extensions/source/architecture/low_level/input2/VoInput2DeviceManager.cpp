#include "architecture/low_level/input2/VoInput2DeviceManager.h"

namespace vorn {

VoInput2DeviceManager::~VoInput2DeviceManager() {
    for (VoInput2Library* library : m_libraries) delete library;
}

VOerrno VoInput2DeviceManager::addLibrary(VoInput2Library* library) {
    if (!library) return VO_EINVAL;
    if (getLibrary(library->getLibraryId())) {
        delete library;
        return VO_EALREADY;
    }
    m_libraries.push_back(library);
    return VO_EOK;
}

VoInput2Library* VoInput2DeviceManager::getLibrary(const VoInput2NameId& libraryId) const {
    for (VoInput2Library* library : m_libraries)
        if (library->getLibraryId() == libraryId) return library;
    return nullptr;
}

VOerrno VoInput2DeviceManager::getAllConnectedDevices(VoArray<VoInput2DeviceId>& out) const {
    out.clear();
    VOerrno result = VO_EOK;
    VoArray<VoInput2DeviceId> devices(m_pool);
    for (VoInput2Library* library : m_libraries) {
        if (library->getConnectedDevices(devices) != VO_EOK) {
            result = VO_EDOOFUS;
            continue;
        }
        for (const VoInput2DeviceId& device : devices) out.pushBack(device);
    }
    return result;
}

VoInput2DeviceId VoInput2DeviceManager::getDeviceId(const VoInput2NameId& libraryId, unsigned int uniqueId) const {
    VoInput2Library* library = getLibrary(libraryId);
    if (!library) return VoInput2DeviceId();
    VoArray<VoInput2DeviceId> devices(m_pool);
    if (library->getConnectedDevices(devices) == VO_EOK)
        for (const VoInput2DeviceId& device : devices)
            if (device.getUniqueId() == uniqueId) return device;
    return VoInput2DeviceId();
}

}  // namespace vorn

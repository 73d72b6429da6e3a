#include "architecture/low_level/input2/VoInput2DeviceManager.h"

namespace vorn {

VoInput2DeviceManager::~VoInput2DeviceManager() {
    for (const Entry& entry : m_libraries) destroy(entry);
}

void VoInput2DeviceManager::destroy(const Entry& entry) {
    if (entry.destroy) entry.destroy(m_pool, entry.library);
    else delete entry.library;
}

VOerrno VoInput2DeviceManager::registerLibrary(VoInput2Library* library, Destroy destroyer) {
    const Entry entry{library, destroyer};
    if (getLibrary(library->getLibraryId())) {
        destroy(entry);
        return VO_EALREADY;
    }
    m_libraries.push_back(entry);
    const VOerrno result =
        library->initialise(VoDelegate1<bool, void>(this, &VoInput2DeviceManager::inputIntercepted),
                            VoDelegate2<bool, const VoInput2DeviceId&, void>(this, &VoInput2DeviceManager::deviceConnection));
    if (result != VO_EOK) {
        m_libraries.pop_back();
        destroy(entry);
    }
    return result;
}

VOerrno VoInput2DeviceManager::addLibrary(VoInput2Library* library) {
    if (!library) return VO_EINVAL;
    return registerLibrary(library, nullptr);
}

void VoInput2DeviceManager::inputIntercepted(bool intercepted) { m_inputInterception(intercepted); }

void VoInput2DeviceManager::deviceConnection(bool connected, const VoInput2DeviceId& device) {
    m_deviceConnection(connected, device);
}

VoInput2Library* VoInput2DeviceManager::getLibrary(const VoInput2NameId& libraryId) const {
    for (const Entry& entry : m_libraries)
        if (entry.library->getLibraryId() == libraryId) return entry.library;
    return nullptr;
}

VOerrno VoInput2DeviceManager::getAllConnectedDevices(VoArray<VoInput2DeviceId>& out) const {
    out.clear();
    VOerrno result = VO_EOK;
    VoArray<VoInput2DeviceId> devices(m_pool);
    for (const Entry& entry : m_libraries) {
        if (entry.library->getConnectedDevices(devices) != VO_EOK) {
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

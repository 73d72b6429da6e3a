#include "InputPresetListBuilder.h"

#include <algorithm>

#include "Input2.h"
#include "InputActions.h"
#include "architecture/low_level/input2/VoInput2Libraries.h"

namespace voRacing {

using vorn::VoArray;
using vorn::VoInput2DeviceId;
using vorn::VOerrno;

const vorn::VoInput2NameId& InputPresetListBuilder::s_defaultDirectInputPreset = InputNames::s_defaultDirectInputPreset;

namespace {
bool holds(const VoArray<VoInput2DeviceId>& devices, const VoInput2DeviceId& device) {
    return std::find(devices.begin(), devices.end(), device) != devices.end();
}
}  // namespace

VOerrno InputPresetListBuilder::getUsableDevices(unsigned int handle, VoArray<VoInput2DeviceId>& devices) {
    if (!m_input) return vorn::VO_EFAULT;
    vorn::VoInput2System& system = m_input->getSystem();
    devices.clear();
    system.getAllConnectedDevices(devices);

    VoArray<unsigned int> handles(m_pool);
    system.getActionMapHandles(handles);
    bool otherDrivesWithKeyboard = false;
    for (unsigned int other : handles) {
        if (other == handle || other == vorn::VoInput2System::s_defaultActionMapHandle) continue;
        for (std::uint64_t i = 0; i < devices.size();) {
            bool bound = false;
            system.hasBoundDevice(other, devices[i], bound);
            if (bound)
                devices.remove(i);
            else
                ++i;
        }
        otherDrivesWithKeyboard = otherDrivesWithKeyboard || m_input->keyboardGameActionsBoundToPlayer(other);
    }

    const VoInput2DeviceId keyboard(vorn::VoInput2LibraryKeyboardWin::s_libraryId,
                                    vorn::VoInput2LibraryKeyboardWin::s_deviceTypeId, 0);
    if (!holds(devices, keyboard) && !otherDrivesWithKeyboard && devices.pushBack(keyboard) != vorn::VO_EOK)
        vorn::voErrnoSilent(vorn::VO_ENOMEM);
    return vorn::VO_EOK;
}

void InputPresetListBuilder::handleUnknownDevices(const VoArray<VoInput2DeviceId>& devices,
                                                  VoArray<DevicePreset>& pairs) {
    for (const VoInput2DeviceId& device : devices) {
        bool paired = false;
        for (const DevicePreset& pair : pairs) paired = paired || pair.first == device;
        if (paired || device.getLibraryId() != vorn::VoInput2LibraryDirectInput::s_libraryId) continue;
        if (pairs.pushBack(vorn::voMakePair(device, s_defaultDirectInputPreset)) != vorn::VO_EOK)
            vorn::voErrnoSilent(vorn::VO_ENOMEM);
    }
}

VOerrno InputPresetListBuilder::getDevicePresets(unsigned int handle, VoArray<DevicePreset>& pairs) {
    if (!m_input) return vorn::VO_EFAULT;
    VoArray<VoInput2DeviceId> devices(m_pool);
    getUsableDevices(handle, devices);
    m_input->getSystem().getPresets(devices, pairs);
    handleUnknownDevices(devices, pairs);
    return vorn::VO_EOK;
}

}  // namespace voRacing

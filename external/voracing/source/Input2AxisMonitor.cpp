#include "Input2AxisMonitor.h"

#include "architecture/low_level/input2/VoInput2DeviceDirectInput.h"
#include "architecture/low_level/input2/VoInput2Libraries.h"
#include "architecture/low_level/input2/VoInput2System.h"

namespace voRacing {

using vorn::VoArray;
using vorn::VoInput2CalibratorSettings;
using vorn::VoInput2DeviceId;
using vorn::VoInput2NameId;

namespace {

constexpr float kLow = 0.333f;
constexpr float kHigh = 0.666f;

bool isStickAxis(const VoInput2NameId& axis) {
    static const VoInput2NameId sticks[4] = {VoInput2NameId("xinput_left_stick_x"), VoInput2NameId("xinput_left_stick_y"),
                                             VoInput2NameId("xinput_right_stick_x"),
                                             VoInput2NameId("xinput_right_stick_y")};
    for (const VoInput2NameId& stick : sticks)
        if (stick == axis) return true;
    return false;
}

// The pad's buttons, d-pad and triggers: every XInput name but the sticks.
bool isXInputButton(const VoInput2NameId& axis) {
    for (const char* name : vorn::VoInput2LibraryXInput::s_axisNames)
        if (VoInput2NameId(name) == axis) return !isStickAxis(axis);
    return false;
}

}  // namespace

void Input2AxisMonitor::reset() {
    m_snapshot.clear();
    VoArray<VoInput2DeviceId> devices(m_pool);
    m_system->getAllConnectedDevices(devices);
    VoArray<VoInput2NameId> axes(m_pool);
    for (const VoInput2DeviceId& device : devices) {
        axes.clear();
        m_system->getAxisIds(device, axes);
        std::map<VoInput2NameId, float> values;
        for (const VoInput2NameId& axis : axes) {
            const float value = m_system->getCurrentValue(device, axis);
            if (value != -1.0f) values[axis] = value;
        }
        if (!values.empty()) m_snapshot[device] = std::move(values);
    }
}

vorn::VOerrno Input2AxisMonitor::getChangedAxes(VoArray<Input2AxisChange>& changes) const {
    VoArray<VoInput2DeviceId> devices(m_pool);
    m_system->getAllConnectedDevices(devices);
    VoArray<VoInput2NameId> axes(m_pool);
    for (const VoInput2DeviceId& device : devices) {
        auto snapshot = m_snapshot.find(device);
        if (snapshot == m_snapshot.end()) continue;
        axes.clear();
        m_system->getAxisIds(device, axes);
        for (const VoInput2NameId& axis : axes) {
            const float v = m_system->getCurrentValue(device, axis);
            if (v == -1.0f) continue;
            auto recorded = snapshot->second.find(axis);
            if (recorded == snapshot->second.end() || recorded->second == -1.0f) continue;
            const float s = recorded->second;
            VoInput2CalibratorSettings::Type type;
            if (s < kLow && v >= kLow)
                type = VoInput2CalibratorSettings::uniDirPos;
            else if (s >= kHigh && v < kHigh)
                type = VoInput2CalibratorSettings::uniDirNeg;
            else if (s >= kLow && s < kHigh && v >= kHigh)
                type = VoInput2CalibratorSettings::biDirUpper;
            else if (s >= kLow && s < kHigh && v < kLow)
                type = VoInput2CalibratorSettings::biDirLower;
            else
                continue;
            if (!isAxisValid(device, axis, type)) continue;
            if (changes.pushBack(Input2AxisChange{device, axis, type}) != vorn::VO_EOK)
                vorn::voErrnoSilent(vorn::VO_ENOMEM);
        }
    }
    return vorn::VO_EOK;
}

bool Input2AxisMonitor::isAxisValid(const VoInput2DeviceId& device, const VoInput2NameId& axis,
                                    VoInput2CalibratorSettings::Type type) {
    const VoInput2NameId library = device.getLibraryId();
    if (library == vorn::VoInput2LibraryXInput::s_libraryId) {
        if (type == VoInput2CalibratorSettings::uniDirPos) return isXInputButton(axis);
        if (type == VoInput2CalibratorSettings::biDirUpper || type == VoInput2CalibratorSettings::biDirLower)
            return isStickAxis(axis);
        return false;
    }
    if (library == vorn::VoInput2LibraryKeyboardWin::s_libraryId) return type == VoInput2CalibratorSettings::uniDirPos;
    if (library == vorn::VoInput2LibraryDirectInput::s_libraryId) {
        if (vorn::VoInput2DeviceDirectInput::isButtonName(axis) || vorn::VoInput2DeviceDirectInput::isDpadName(axis))
            return type == VoInput2CalibratorSettings::uniDirPos;
        return true;
    }
    return true;
}

}  // namespace voRacing

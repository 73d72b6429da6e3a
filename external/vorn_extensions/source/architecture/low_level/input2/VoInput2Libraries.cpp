#include "architecture/low_level/input2/VoInput2Libraries.h"

#include <cstdio>
#include <new>

namespace vorn {

const VoInput2NameId VoInput2LibraryKeyboardWin::s_libraryId("lib_keyboard");
const VoInput2NameId VoInput2LibraryKeyboardWin::s_deviceTypeId("keyboard");
const VoInput2NameId VoInput2LibraryTiltTouchWin::s_libraryId("lib_tilttouch");
const VoInput2NameId VoInput2LibraryTiltTouchWin::s_deviceTypeId("tilttouch");
const VoInput2NameId VoInput2LibraryXInput::s_libraryId("lib_xinput");
const VoInput2NameId VoInput2LibraryXInput::s_padTypeId("xinput_pad");
const VoInput2NameId VoInput2LibraryXInput::s_wheelTypeId("xinput_wheel");
const VoInput2NameId VoInput2LibraryXInput::s_speedWheelTypeId("xinput_speed_wheel");
const VoInput2NameId VoInput2LibraryDirectInput::s_libraryId("lib_direct_input");
const char* const VoInput2LibraryXInput::s_leftStickXAxis = "xinput_left_stick_x";
const char* const VoInput2LibraryDirectInput::s_xAxis = "di_x_axis";

VoInput2LibraryDirectInput::~VoInput2LibraryDirectInput() { cleanup(); }

VOerrno VoInput2LibraryDirectInput::cleanup() {
    while (!m_devices.empty()) closeDevice(m_devices.begin()->first);
    m_deviceConnection = VoDelegate2<bool, const VoInput2DeviceId&, void>();
    return VO_EDOOFUS;
}

VOerrno VoInput2LibraryDirectInput::getConnectedDevices(VoArray<VoInput2DeviceId>& out) const {
    out.clear();
    for (const auto& [unique, device] : m_devices)
        if (VOerrno result = out.pushBack(VoInput2DeviceId(s_libraryId, device->getDeviceTypeId(), unique)))
            return result;
    return VO_EOK;
}

const VoInput2DeviceDirectInput* VoInput2LibraryDirectInput::findDevice(const VoInput2DeviceId& id) const {
    auto found = m_devices.find(id.getUniqueId());
    if (found == m_devices.end() || found->second->getDeviceTypeId() != id.getDeviceTypeId()) return nullptr;
    return found->second;
}

bool VoInput2LibraryDirectInput::getDeviceConnected(const VoInput2DeviceId& id) const { return findDevice(id) != nullptr; }

bool VoInput2LibraryDirectInput::deviceSupportsVibration(const VoInput2DeviceId& id) const {
    const VoInput2DeviceDirectInput* device = findDevice(id);
    return device && !device->isDriving();
}

bool VoInput2LibraryDirectInput::deviceSupportsForceFeedback(const VoInput2DeviceId& id) const {
    const VoInput2DeviceDirectInput* device = findDevice(id);
    return device && device->supportsForceFeedback();
}

bool VoInput2LibraryDirectInput::deviceTypeDriving(const VoInput2DeviceId& id) const {
    const VoInput2DeviceDirectInput* device = findDevice(id);
    return device && device->isDriving();
}

VoInput2DeviceDirectInput* VoInput2LibraryDirectInput::makeDevice() {
    void* memory = m_pool.allocate(sizeof(VoInput2DeviceDirectInput), alignof(VoInput2DeviceDirectInput));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return nullptr;
    }
    return new (memory) VoInput2DeviceDirectInput();
}

void VoInput2LibraryDirectInput::freeDevice(VoInput2DeviceDirectInput* device) {
    device->~VoInput2DeviceDirectInput();
    m_pool.deallocate(device);
}

VoInput2DeviceId VoInput2LibraryDirectInput::insertDevice(VoInput2DeviceDirectInput* device) {
    if (!device) return VoInput2DeviceId();
    std::uint32_t unique = 0;
    for (const auto& entry : m_devices) {
        if (entry.first != unique) break;
        ++unique;
    }
    m_devices.emplace(unique, device);
    const VoInput2DeviceId id(s_libraryId, device->getDeviceTypeId(), unique);
    if (m_deviceConnection) m_deviceConnection(true, id);
    return id;
}

void VoInput2LibraryDirectInput::closeDevice(std::uint32_t uniqueId) {
    auto found = m_devices.find(uniqueId);
    if (found == m_devices.end()) return;
    if (m_deviceConnection) m_deviceConnection(false, VoInput2DeviceId(s_libraryId, found->second->getDeviceTypeId(), uniqueId));
    VoInput2DeviceDirectInput* device = found->second;
    m_devices.erase(found);
    freeDevice(device);
}

VoInput2NameId VoInput2LibraryKeyboardWin::getAxisName(unsigned vkCode) {
    if (vkCode > 0xFF) return VoInput2NameId();
    char text[16];
    std::snprintf(text, sizeof text, "vk_code_0x%02X", vkCode);
    return VoInput2NameId(text);
}

const char* const VoInput2LibraryTiltTouchWin::s_axisNames[kAxisCount] = {
    "tilt_touch_axis_menu_a",
    "tilt_touch_axis_menu_b",
    "tilt_touch_axis_menu_dpad_up",
    "tilt_touch_axis_menu_dpad_down",
    "tilt_touch_axis_menu_dpad_left",
    "tilt_touch_axis_menu_dpad_right",
    "tilt_touch_axis_menu_option1",
    "tilt_touch_axis_menu_option2",
    "tilt_touch_axis_menu_option3",
    "tilt_touch_axis_menu_option4",
    "tilt_touch_axis_menu_option5",
    "tilt_touch_axis_in_game_tilt_steer",
    "tilt_touch_axis_in_game_tilt_a",
    "tilt_touch_axis_in_game_tilt_b",
    "tilt_touch_axis_in_game_tilt_pause",
    "tilt_touch_axis_in_game_tilt_flashback",
    "tilt_touch_axis_in_game_touch_steer",
    "tilt_touch_axis_in_game_touch_accelerate_brake",
    "tilt_touch_axis_in_game_touch_camera",
    "tilt_touch_axis_in_game_touch_pause",
    "tilt_touch_axis_in_game_touch_flashback",
    "tilt_touch_axis_in_game_gear_up",
    "tilt_touch_axis_in_game_gear_down",
    "tilt_touch_axis_in_game_replay_exit",
    "tilt_touch_axis_in_game_replay_forward",
    "tilt_touch_axis_in_game_replay_playpause",
    "tilt_touch_axis_in_game_replay_rewind",
    "tilt_touch_axis_in_game_flashback_exit",
};

const char* const VoInput2LibraryXInput::s_axisNames[kAxisCount] = {
    "xinput_button_a",          "xinput_button_b",           "xinput_button_x",
    "xinput_button_y",          "xinput_button_back",        "xinput_button_start",
    "xinput_button_left_shoulder", "xinput_button_right_shoulder", "xinput_button_left_stick",
    "xinput_button_right_stick", "xinput_dpad_up",           "xinput_dpad_down",
    "xinput_dpad_left",         "xinput_dpad_right",         "xinput_left_stick_x",
    "xinput_left_stick_y",      "xinput_right_stick_x",      "xinput_right_stick_y",
    "xinput_left_trigger",      "xinput_right_trigger",
};

}  // namespace vorn

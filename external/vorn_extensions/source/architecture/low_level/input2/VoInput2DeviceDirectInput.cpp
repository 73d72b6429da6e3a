#include "architecture/low_level/input2/VoInput2DeviceDirectInput.h"

#include <cstdio>
#include <cstring>

namespace vorn {

namespace {

// Pads that report force feedback but only rumble.
const char* const s_rumbleOnlyPads[] = {
    "Logitech RumblePad 2 USB",           "Logitech Cordless RumblePad 2",
    "Logitech Cordless RumblePad 2 USB",  "Run'N' Drive Rumble Force",
    "Run'N' Drive Wireless",              "Thrustmaster T-Mini Wireless 3-in-1",
    "Dual Trigger 3-in-1",
};
const char* const s_forceWheel = "SideWinder Force Feedback Wheel (USB)";
const char* const s_porscheWheel = "Porsche Wheel";

bool sameIgnoringCase(const char* a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

}  // namespace

const VoInput2NameId VoInput2DeviceDirectInput::s_deviceTypeId("di_device_default");
const VoInput2NameId VoInput2DeviceDirectInput::s_xAxis("di_x_axis");
const VoInput2NameId VoInput2DeviceDirectInput::s_yAxis("di_y_axis");
const VoInput2NameId VoInput2DeviceDirectInput::s_zAxis("di_z_axis");
const VoInput2NameId VoInput2DeviceDirectInput::s_xAxisRotation("di_x_axis_rotation");
const VoInput2NameId VoInput2DeviceDirectInput::s_yAxisRotation("di_y_axis_rotation");
const VoInput2NameId VoInput2DeviceDirectInput::s_zAxisRotation("di_z_axis_rotation");
const VoInput2NameId VoInput2DeviceDirectInput::s_slider0("di_slider_0");
const VoInput2NameId VoInput2DeviceDirectInput::s_slider1("di_slider_1");
const VoInput2NameId VoInput2DeviceDirectInput::s_slider2("di_slider_2");
const VoInput2NameId VoInput2DeviceDirectInput::s_xAxisVelocity("di_x_axis_vel");
const VoInput2NameId VoInput2DeviceDirectInput::s_yAxisVelocity("di_y_axis_vel");
const VoInput2NameId VoInput2DeviceDirectInput::s_zAxisVelocity("di_z_axis_vel");
const VoInput2NameId VoInput2DeviceDirectInput::s_xAxisAngularVelocity("di_x_axis_ang_vel");
const VoInput2NameId VoInput2DeviceDirectInput::s_yAxisAngularVelocity("di_y_axis_ang_vel");
const VoInput2NameId VoInput2DeviceDirectInput::s_zAxisAngularVelocity("di_z_axis_ang_vel");
const VoInput2NameId VoInput2DeviceDirectInput::s_slider0Velocity("di_slider_0_vel");
const VoInput2NameId VoInput2DeviceDirectInput::s_slider1Velocity("di_slider_1_vel");
const VoInput2NameId VoInput2DeviceDirectInput::s_xAxisAcceleration("di_x_axis_acc");
const VoInput2NameId VoInput2DeviceDirectInput::s_yAxisAcceleration("di_y_axis_acc");
const VoInput2NameId VoInput2DeviceDirectInput::s_zAxisAcceleration("di_z_axis_acc");
const VoInput2NameId VoInput2DeviceDirectInput::s_xAxisAngularAcceleration("di_x_axis_ang_acc");
const VoInput2NameId VoInput2DeviceDirectInput::s_yAxisAngularAcceleration("di_y_axis_ang_acc");
const VoInput2NameId VoInput2DeviceDirectInput::s_zAxisAngularAcceleration("di_z_axis_ang_acc");
const VoInput2NameId VoInput2DeviceDirectInput::s_slider0Acceleration("di_slider_0_acc");
const VoInput2NameId VoInput2DeviceDirectInput::s_slider1Acceleration("di_slider_1_acc");
const VoInput2NameId VoInput2DeviceDirectInput::s_xAxisForce("di_x_axis_force");
const VoInput2NameId VoInput2DeviceDirectInput::s_yAxisForce("di_y_axis_force");
const VoInput2NameId VoInput2DeviceDirectInput::s_zAxisForce("di_z_axis_force");
const VoInput2NameId VoInput2DeviceDirectInput::s_xAxisTorque("di_x_axis_torque");
const VoInput2NameId VoInput2DeviceDirectInput::s_yAxisTorque("di_y_axis_torque");
const VoInput2NameId VoInput2DeviceDirectInput::s_zAxisTorque("di_z_axis_torque");
const VoInput2NameId VoInput2DeviceDirectInput::s_slider0Force("di_slider_0_force");
const VoInput2NameId VoInput2DeviceDirectInput::s_slider1Force("di_slider_1_force");
const VoInput2NameId VoInput2DeviceDirectInput::s_povs[4] = {
    VoInput2NameId("di_pov_0"),
    VoInput2NameId("di_pov_1"),
    VoInput2NameId("di_pov_2"),
    VoInput2NameId("di_pov_3"),
};
const VoInput2NameId VoInput2DeviceDirectInput::s_dpads[16] = {
    VoInput2NameId("di_dpad_0_up"),
    VoInput2NameId("di_dpad_0_down"),
    VoInput2NameId("di_dpad_0_left"),
    VoInput2NameId("di_dpad_0_right"),
    VoInput2NameId("di_dpad_1_up"),
    VoInput2NameId("di_dpad_1_down"),
    VoInput2NameId("di_dpad_1_left"),
    VoInput2NameId("di_dpad_1_right"),
    VoInput2NameId("di_dpad_2_up"),
    VoInput2NameId("di_dpad_2_down"),
    VoInput2NameId("di_dpad_2_left"),
    VoInput2NameId("di_dpad_2_right"),
    VoInput2NameId("di_dpad_3_up"),
    VoInput2NameId("di_dpad_3_down"),
    VoInput2NameId("di_dpad_3_left"),
    VoInput2NameId("di_dpad_3_right"),
};
const VoInput2NameId VoInput2DeviceDirectInput::s_buttons[128] = {
    VoInput2NameId("di_button_0"), VoInput2NameId("di_button_1"), VoInput2NameId("di_button_2"), VoInput2NameId("di_button_3"),
    VoInput2NameId("di_button_4"), VoInput2NameId("di_button_5"), VoInput2NameId("di_button_6"), VoInput2NameId("di_button_7"),
    VoInput2NameId("di_button_8"), VoInput2NameId("di_button_9"), VoInput2NameId("di_button_10"), VoInput2NameId("di_button_11"),
    VoInput2NameId("di_button_12"), VoInput2NameId("di_button_13"), VoInput2NameId("di_button_14"), VoInput2NameId("di_button_15"),
    VoInput2NameId("di_button_16"), VoInput2NameId("di_button_17"), VoInput2NameId("di_button_18"), VoInput2NameId("di_button_19"),
    VoInput2NameId("di_button_20"), VoInput2NameId("di_button_21"), VoInput2NameId("di_button_22"), VoInput2NameId("di_button_23"),
    VoInput2NameId("di_button_24"), VoInput2NameId("di_button_25"), VoInput2NameId("di_button_26"), VoInput2NameId("di_button_27"),
    VoInput2NameId("di_button_28"), VoInput2NameId("di_button_29"), VoInput2NameId("di_button_30"), VoInput2NameId("di_button_31"),
    VoInput2NameId("di_button_32"), VoInput2NameId("di_button_33"), VoInput2NameId("di_button_34"), VoInput2NameId("di_button_35"),
    VoInput2NameId("di_button_36"), VoInput2NameId("di_button_37"), VoInput2NameId("di_button_38"), VoInput2NameId("di_button_39"),
    VoInput2NameId("di_button_40"), VoInput2NameId("di_button_41"), VoInput2NameId("di_button_42"), VoInput2NameId("di_button_43"),
    VoInput2NameId("di_button_44"), VoInput2NameId("di_button_45"), VoInput2NameId("di_button_46"), VoInput2NameId("di_button_47"),
    VoInput2NameId("di_button_48"), VoInput2NameId("di_button_49"), VoInput2NameId("di_button_50"), VoInput2NameId("di_button_51"),
    VoInput2NameId("di_button_52"), VoInput2NameId("di_button_53"), VoInput2NameId("di_button_54"), VoInput2NameId("di_button_55"),
    VoInput2NameId("di_button_56"), VoInput2NameId("di_button_57"), VoInput2NameId("di_button_58"), VoInput2NameId("di_button_59"),
    VoInput2NameId("di_button_60"), VoInput2NameId("di_button_61"), VoInput2NameId("di_button_62"), VoInput2NameId("di_button_63"),
    VoInput2NameId("di_button_64"), VoInput2NameId("di_button_65"), VoInput2NameId("di_button_66"), VoInput2NameId("di_button_67"),
    VoInput2NameId("di_button_68"), VoInput2NameId("di_button_69"), VoInput2NameId("di_button_70"), VoInput2NameId("di_button_71"),
    VoInput2NameId("di_button_72"), VoInput2NameId("di_button_73"), VoInput2NameId("di_button_74"), VoInput2NameId("di_button_75"),
    VoInput2NameId("di_button_76"), VoInput2NameId("di_button_77"), VoInput2NameId("di_button_78"), VoInput2NameId("di_button_79"),
    VoInput2NameId("di_button_80"), VoInput2NameId("di_button_81"), VoInput2NameId("di_button_82"), VoInput2NameId("di_button_83"),
    VoInput2NameId("di_button_84"), VoInput2NameId("di_button_85"), VoInput2NameId("di_button_86"), VoInput2NameId("di_button_87"),
    VoInput2NameId("di_button_88"), VoInput2NameId("di_button_89"), VoInput2NameId("di_button_90"), VoInput2NameId("di_button_91"),
    VoInput2NameId("di_button_92"), VoInput2NameId("di_button_93"), VoInput2NameId("di_button_94"), VoInput2NameId("di_button_95"),
    VoInput2NameId("di_button_96"), VoInput2NameId("di_button_97"), VoInput2NameId("di_button_98"), VoInput2NameId("di_button_99"),
    VoInput2NameId("di_button_100"), VoInput2NameId("di_button_101"), VoInput2NameId("di_button_102"), VoInput2NameId("di_button_103"),
    VoInput2NameId("di_button_104"), VoInput2NameId("di_button_105"), VoInput2NameId("di_button_106"), VoInput2NameId("di_button_107"),
    VoInput2NameId("di_button_108"), VoInput2NameId("di_button_109"), VoInput2NameId("di_button_110"), VoInput2NameId("di_button_111"),
    VoInput2NameId("di_button_112"), VoInput2NameId("di_button_113"), VoInput2NameId("di_button_114"), VoInput2NameId("di_button_115"),
    VoInput2NameId("di_button_116"), VoInput2NameId("di_button_117"), VoInput2NameId("di_button_118"), VoInput2NameId("di_button_119"),
    VoInput2NameId("di_button_120"), VoInput2NameId("di_button_121"), VoInput2NameId("di_button_122"), VoInput2NameId("di_button_123"),
    VoInput2NameId("di_button_124"), VoInput2NameId("di_button_125"), VoInput2NameId("di_button_126"), VoInput2NameId("di_button_127"),
};

bool VoInput2DeviceDirectInput::isButtonName(const VoInput2NameId& axis) {
    for (const VoInput2NameId& button : s_buttons)
        if (button == axis) return true;
    return false;
}

bool VoInput2DeviceDirectInput::isDpadName(const VoInput2NameId& axis) {
    for (const VoInput2NameId& direction : s_dpads)
        if (direction == axis) return true;
    return false;
}

void VoInput2DeviceDirectInput::describe(const char* productName, std::uint32_t deviceType,
                                         std::uint32_t capabilityFlags) {
    std::strncpy(m_productName, productName ? productName : "", kProductNameLength);
    m_productName[kProductNameLength] = 0;
    std::size_t length = std::strlen(m_productName);
    while (length > 1 && m_productName[length - 1] == ' ') m_productName[--length] = 0;
    m_capabilityFlags = capabilityFlags;
    m_driving = (deviceType & 0xFF) == kDeviceTypeDriving || sameIgnoringCase(m_productName, s_forceWheel) ||
                sameIgnoringCase(m_productName, s_porscheWheel);
}

void VoInput2DeviceDirectInput::setProductGuid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                                               const std::uint8_t data4[8]) {
    char text[65];
    std::snprintf(text, sizeof text, "{%08X-%04hX-%04hX-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    m_deviceTypeId = VoInput2NameId(text);
}

bool VoInput2DeviceDirectInput::supportsForceFeedback() const {
    if (sameIgnoringCase(m_productName, s_forceWheel)) return true;
    if ((m_capabilityFlags & kForceFeedbackFlag) == 0) return false;
    for (const char* pad : s_rumbleOnlyPads)
        if (sameIgnoringCase(m_productName, pad)) return false;
    return true;
}

}  // namespace vorn

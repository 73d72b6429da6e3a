#pragma once
// One game controller seen through DirectInput: the names of its objects
// and what its product name and instance record say about it (driving
// device, real force feedback or only rumble).

#include <cstdint>

#include "architecture/low_level/input2/VoInput2Types.h"

namespace vorn {

class VoInput2DeviceDirectInput {
public:
    static constexpr unsigned kProductNameLength = 260;
    static constexpr std::uint32_t kDeviceTypeDriving = 0x16;   // DI8DEVTYPE_DRIVING
    static constexpr std::uint32_t kForceFeedbackFlag = 0x100;  // DIDC_FORCEFEEDBACK

    static const VoInput2NameId s_deviceTypeId;  // "di_device_default"
    static const VoInput2NameId s_xAxis, s_yAxis, s_zAxis;
    static const VoInput2NameId s_xAxisRotation, s_yAxisRotation, s_zAxisRotation;
    static const VoInput2NameId s_slider0, s_slider1, s_slider2;
    static const VoInput2NameId s_povs[4];
    // Up, down, left, right of hat 0, then of hats 1 to 3.
    static const VoInput2NameId s_dpads[16];
    static const VoInput2NameId s_buttons[128];
    static const VoInput2NameId s_xAxisVelocity, s_yAxisVelocity, s_zAxisVelocity;
    static const VoInput2NameId s_xAxisAngularVelocity, s_yAxisAngularVelocity, s_zAxisAngularVelocity;
    static const VoInput2NameId s_slider0Velocity, s_slider1Velocity;
    static const VoInput2NameId s_xAxisAcceleration, s_yAxisAcceleration, s_zAxisAcceleration;
    static const VoInput2NameId s_xAxisAngularAcceleration, s_yAxisAngularAcceleration, s_zAxisAngularAcceleration;
    static const VoInput2NameId s_slider0Acceleration, s_slider1Acceleration;
    static const VoInput2NameId s_xAxisForce, s_yAxisForce, s_zAxisForce;
    static const VoInput2NameId s_xAxisTorque, s_yAxisTorque, s_zAxisTorque;
    static const VoInput2NameId s_slider0Force, s_slider1Force;

    static bool isButtonName(const VoInput2NameId& axis);
    static bool isDpadName(const VoInput2NameId& axis);

    // From the instance record and capabilities: the product name (blanks
    // at its end removed, at least its first character kept, at most 260
    // characters), the device type (its low byte counts) and the
    // capability flags.
    void describe(const char* productName, std::uint32_t deviceType, std::uint32_t capabilityFlags);

    // The device type id all devices of one product share: the product
    // GUID as "{%08lX-%04hX-%04hX-%02X%02X-%02X%02X%02X%02X%02X%02X}".
    void setProductGuid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::uint8_t data4[8]);
    VoInput2NameId getDeviceTypeId() const { return m_deviceTypeId; }

    const char* getProductName() const { return m_productName; }
    // A driving device by type, or one of the two wheels known by name.
    bool isDriving() const { return m_driving; }
    // The named force wheel, or force feedback reported by a device that is
    // not one of the pads that report it but only rumble.
    bool supportsForceFeedback() const;

private:
    VoInput2NameId m_deviceTypeId;
    char m_productName[kProductNameLength + 1] = {};
    std::uint32_t m_capabilityFlags = 0;
    bool m_driving = false;
};

}  // namespace vorn

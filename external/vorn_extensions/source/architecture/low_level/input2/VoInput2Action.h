#pragma once
// An axis turns one raw value of one device into a calibrated value with
// held, pressed and released flags; an action is a named group of up to
// five axes.

#include <cstdint>
#include <vector>

#include "architecture/low_level/input2/VoInput2Types.h"
#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoInput2DeviceManager;
class VoXmlReader;

class VoInput2Axis {
public:
    static const char* const s_axisNodeName;
    static const char* const s_axisIdAttribute;
    static const char* const s_restrictedDeviceAttribute;

    explicit VoInput2Axis(VoInput2DeviceManager* deviceManager = nullptr) : m_deviceManager(deviceManager) {}

    // Reads one Axis element: VO_EINVAL for another element, VO_ENOATTR
    // without attributes or without "id"; the reader's own code when no
    // element can be entered.
    VOerrno configure(VoXmlReader& reader);
    // The range that maps onto 0..1, from the settings' type; other types
    // keep the range they have.
    void applySettings(const VoInput2CalibratorSettings& settings);
    // This frame's value and flags from the bound device's raw reading;
    // no reading (unbound, no library, -1.0, NaN) clears them all.
    VOerrno update();
    bool matches(const VoInput2AxisSpecifier& specifier) const {
        return m_axisId == specifier.axisId && m_device == specifier.device && m_settings.type == specifier.type;
    }
    // Same axis id, device, type and restricted device.
    bool sameAxis(const VoInput2Axis& other) const {
        return m_axisId == other.m_axisId && m_device == other.m_device && m_settings.type == other.m_settings.type &&
               m_restrictedDevice == other.m_restrictedDevice;
    }

    VoInput2DeviceManager* m_deviceManager;
    VoInput2NameId m_axisId;
    VoInput2DeviceId m_device;
    VoInput2CalibratorSettings m_settings;
    float m_scale = 1.25f;
    float m_lower = 0.2f;
    float m_upper = 1.0f;
    bool m_inverted = false;
    VoInput2NameId m_restrictedDevice;
    float m_value = 0.0f;
    float m_valueAboveThreshold = 0.0f;
    bool m_held = false;
    bool m_pressed = false;
    bool m_released = false;
};

// Same count and, pair by pair, the same axis id, device, type and
// restricted device; calibration values and state take no part.
bool operator==(const std::vector<VoInput2Axis>& a, const std::vector<VoInput2Axis>& b);

class VoInput2Action {
public:
    static const char* const s_actionNodeName;
    static const char* const s_actionIdAttribute;
    static constexpr unsigned kAxisLimit = 5;

    VoInput2Action(VoIAllocPool& pool, VoInput2DeviceManager* deviceManager, VoInput2NameId name)
        : m_pool(&pool), m_deviceManager(deviceManager), m_name(name) {}

    VoInput2NameId getName() const { return m_name; }
    const std::vector<VoInput2Axis>& getAxes() const { return m_axes; }

    // Reads one Action element with its Axis children.
    VOerrno configure(VoXmlReader& reader);
    // Appends the other's axes this one lacks; replaces the shared ones when
    // overwriting.
    VOerrno merge(const VoInput2Action& other, bool overwrite);
    // VO_EALREADY for an axis of that id, device and settings type;
    // VO_ENOMEM (recorded) at the limit.
    VOerrno addAxis(const VoInput2AxisSpecifier& specifier, const VoInput2CalibratorSettings& settings);
    VOerrno removeAxis(const VoInput2AxisSpecifier& specifier);
    void removeUnboundAxes();
    void removeAllAxes() {
        m_stateValid = false;
        m_axes.clear();
    }
    // Appends one specifier per axis (its id, device and type); with
    // `connectedOnly` only the bound axes.
    void getAxisSpecs(VoArray<VoInput2AxisSpecifier>& out, bool connectedOnly) const;
    // Appends each bound device the array does not hold yet.
    void getBoundDevices(VoArray<VoInput2DeviceId>& out) const;
    VOerrno getCalibrationSettings(const VoInput2AxisSpecifier& specifier, VoInput2CalibratorSettings& out) const;
    // Binds every unbound axis the device has (and may take): VO_EINVAL for
    // an invalid device, VO_EFAULT without a device manager.
    VOerrno bindDevice(const VoInput2DeviceId& device);
    // Binds the device to the one matching axis: VO_EINVAL for an invalid
    // device or one without the axis, VO_ENOENT for no match, VO_EALREADY
    // when it is bound, VO_EFAULT without a device manager.
    VOerrno bindAxis(const VoInput2AxisSpecifier& specifier, const VoInput2DeviceId& device);
    // Unbinds the axes holding the device; an invalid device unbinds all.
    void unbindDevice(const VoInput2DeviceId& device);
    bool hasBoundDevice(const VoInput2DeviceId& device) const;
    // VO_ENOENT for no match; a type outside the four keeps the range.
    VOerrno setCalibrationSettings(const VoInput2AxisSpecifier& specifier, const VoInput2CalibratorSettings& settings);
    std::vector<VoInput2Axis>& getAxes() {
        m_stateValid = false;
        return m_axes;
    }
    VoInput2Axis* findAxis(const VoInput2AxisSpecifier& specifier);
    void update() {
        std::uint8_t state = 0;
        for (VoInput2Axis& axis : m_axes) {
            axis.update();
            state |= (axis.m_held ? kHeld : 0) | (axis.m_pressed ? kPressed : 0) | (axis.m_released ? kReleased : 0);
        }
        m_state = state;
        m_stateValid = true;
    }
    // Whether any axis is held, pressed or released: what the last update
    // found, or the axes themselves once they have changed since.
    bool anyHeld() const { return anyState(kHeld); }
    bool anyPressed() const { return anyState(kPressed); }
    bool anyReleased() const { return anyState(kReleased); }

private:
    static constexpr std::uint8_t kHeld = 1, kPressed = 2, kReleased = 4;
    bool anyState(std::uint8_t bit) const {
        if (m_stateValid) return (m_state & bit) != 0;
        for (const VoInput2Axis& axis : m_axes)
            if (bit == kHeld ? axis.m_held : bit == kPressed ? axis.m_pressed : axis.m_released) return true;
        return false;
    }

    VoIAllocPool* m_pool;
    VoInput2DeviceManager* m_deviceManager;
    VoInput2NameId m_name;
    std::vector<VoInput2Axis> m_axes;
    std::uint8_t m_state = 0;
    bool m_stateValid = false;
};

}  // namespace vorn

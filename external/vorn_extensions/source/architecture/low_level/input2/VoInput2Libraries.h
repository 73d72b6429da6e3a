#pragma once
// The four input libraries, in the order the racing layer creates them.
// They present their ids and axis vocabularies; devices come with the
// platform's device support, so for now none is ever connected.

#include <cstdint>
#include <map>

#include "architecture/low_level/input2/VoInput2DeviceDirectInput.h"
#include "architecture/low_level/input2/VoInput2DeviceManager.h"

namespace vorn {

class VoWindow;

// What the four share while they hold no devices: every reading is -1.0,
// no device is listed, configuration reads nothing.
class VoInput2LibraryNoDevices : public VoInput2Library {
public:
    VOerrno initialise(VoDelegate1<bool, void> inputInterception,
                       VoDelegate2<bool, const VoInput2DeviceId&, void> deviceConnection) override {
        m_inputInterception = inputInterception;
        m_deviceConnection = deviceConnection;
        return VO_EOK;
    }
    VOerrno cleanup() override { return VO_EOK; }
    VOerrno update(double) override { return VO_EOK; }
    VOerrno getConnectedDevices(VoArray<VoInput2DeviceId>& out) const override {
        out.clear();
        return VO_EOK;
    }
    bool getDeviceConnected(const VoInput2DeviceId&) const override { return false; }
    VOerrno xmlConfig(VoXmlReader&) override { return VO_EOK; }
    float getCurrentValue(const VoInput2DeviceId&, const VoInput2NameId&) const override { return -1.0f; }
    bool deviceHasAxis(const VoInput2DeviceId&, const VoInput2NameId&) const override { return false; }
    void getAxisIds(const VoInput2DeviceId&, VoArray<VoInput2NameId>& out) const override { out.clear(); }
    void setTextEntryBuffer(VoInput2TextEntryBuffer*) override {}
    bool deviceSupportsVibration(const VoInput2DeviceId&) const override { return false; }
    bool deviceSupportsForceFeedback(const VoInput2DeviceId&) const override { return false; }
    VoInput2NameId getDeviceLocale(const VoInput2DeviceId&) const override { return VoInput2NameId(); }

protected:
    VoDelegate1<bool, void> m_inputInterception;
    VoDelegate2<bool, const VoInput2DeviceId&, void> m_deviceConnection;
};

class VoInput2LibraryKeyboardWin : public VoInput2LibraryNoDevices {
public:
    struct CreationParams {
        VoWindow* window = nullptr;
    };
    static const VoInput2NameId s_libraryId;      // "lib_keyboard"
    static const VoInput2NameId s_deviceTypeId;   // "keyboard"
    // "vk_code_0x00" to "vk_code_0xFF" by virtual-key code.
    static VoInput2NameId getAxisName(unsigned vkCode);

    VoInput2LibraryKeyboardWin(VoIAllocPool&, const CreationParams& params) : m_params(params) {}
    VoInput2NameId getLibraryId() const override { return s_libraryId; }

private:
    CreationParams m_params;
};

class VoInput2LibraryTiltTouchWin : public VoInput2LibraryNoDevices {
public:
    struct CreationParams {
        VoWindow* window = nullptr;
        bool createTouchDevice = false;
    };
    static const VoInput2NameId s_libraryId;     // "lib_tilttouch"
    static const VoInput2NameId s_deviceTypeId;  // "tilttouch"
    static constexpr unsigned kAxisCount = 28;
    static const char* const s_axisNames[kAxisCount];

    VoInput2LibraryTiltTouchWin(VoIAllocPool&, const CreationParams& params) : m_params(params) {}
    VoInput2NameId getLibraryId() const override { return s_libraryId; }

private:
    CreationParams m_params;
};

class VoInput2LibraryXInput : public VoInput2LibraryNoDevices {
public:
    struct CreationParams {};
    static const VoInput2NameId s_libraryId;  // "lib_xinput"
    static const VoInput2NameId s_padTypeId, s_wheelTypeId, s_speedWheelTypeId;
    static constexpr unsigned kAxisCount = 20;
    static const char* const s_axisNames[kAxisCount];
    static const char* const s_leftStickXAxis;  // "xinput_left_stick_x"

    VoInput2LibraryXInput(VoIAllocPool&, const CreationParams&) {}
    VoInput2NameId getLibraryId() const override { return s_libraryId; }
};

class VoInput2LibraryDirectInput : public VoInput2LibraryNoDevices {
public:
    struct CreationParams {
        void* windowHandle = nullptr;
    };
    static const VoInput2NameId s_libraryId;  // "lib_direct_input"
    static const char* const s_xAxis;          // "di_x_axis"

    VoInput2LibraryDirectInput(VoIAllocPool& pool, const CreationParams& params) : m_pool(pool), m_params(params) {}
    ~VoInput2LibraryDirectInput() override;
    VoInput2NameId getLibraryId() const override { return s_libraryId; }

    // Reports every device gone and closes it.
    VOerrno cleanup() override;
    // One id per open device, ascending unique id.
    VOerrno getConnectedDevices(VoArray<VoInput2DeviceId>& out) const override;
    bool getDeviceConnected(const VoInput2DeviceId& id) const override;
    // Devices that are not driving devices rumble; false without the device.
    bool deviceSupportsVibration(const VoInput2DeviceId& id) const override;
    bool deviceSupportsForceFeedback(const VoInput2DeviceId& id) const override;
    // Driving type, or one of the wheels known by name; false without the
    // device.
    virtual bool deviceTypeDriving(const VoInput2DeviceId& id) const;
    // Off while a race runs: no enumeration of arriving or leaving devices.
    void setConnectionUpdatesEnabled(bool enabled) { m_connectionUpdatesEnabled = enabled; }
    bool getConnectionUpdatesEnabled() const { return m_connectionUpdatesEnabled; }

protected:
    // A device record on the library's pool (null when it is full), to be
    // described and then inserted.
    VoInput2DeviceDirectInput* makeDevice();
    // Gives an opened device the smallest unique id from 0 that no device
    // uses and reports it connected.
    VoInput2DeviceId insertDevice(VoInput2DeviceDirectInput* device);
    // Reports the device gone while it is still listed, then frees it.
    void closeDevice(std::uint32_t uniqueId);
    const VoInput2DeviceDirectInput* findDevice(const VoInput2DeviceId& id) const;

private:
    void freeDevice(VoInput2DeviceDirectInput* device);

    VoIAllocPool& m_pool;
    CreationParams m_params;
    bool m_connectionUpdatesEnabled = true;
    std::map<std::uint32_t, VoInput2DeviceDirectInput*> m_devices;
};

}  // namespace vorn

#pragma once
// The racing layer's owner of the engine input system: one action map per
// local player filled from the preset that best fits the device the player
// pressed Start on, per-player enable tables, a master switch and blocking
// by system user-interface events, and the queries the vehicle controllers
// and the front end ask.

#include <atomic>
#include <cstdint>
#include <map>

#include "Input2AxisMonitor.h"
#include "InputPresetListBuilder.h"
#include "InputSettings.h"
#include "InputStringManager.h"
#include "architecture/low_level/input2/VoInput2System.h"
#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/system_events/VoSystemEvent.h"
#include "savegame/Component.h"
#include "update/VoUpdateable.h"

namespace vorn {
class DevInputSystem;
class VoIDataSetDataPackage;
}  // namespace vorn

namespace voRacing {

class Input2 : public vorn::VoUpdateable, public savegame::Component, public vorn::VoIDataSetDataProcessor {
public:
    // A device filter for the steering-device tests.
    class IDeviceTest {
    public:
        explicit IDeviceTest(vorn::VoInput2System& system) : m_system(system) {}
        virtual ~IDeviceTest() = default;
        virtual bool test(const vorn::VoInput2DeviceId& device) const = 0;

    protected:
        vorn::VoInput2System& m_system;
    };
    class DeviceIsWheel : public IDeviceTest {
    public:
        using IDeviceTest::IDeviceTest;
        bool test(const vorn::VoInput2DeviceId& device) const override;
    };
    class DeviceSupportsFFB : public IDeviceTest {
    public:
        using IDeviceTest::IDeviceTest;
        bool test(const vorn::VoInput2DeviceId& device) const override;
    };
    class DeviceSupportsVibration : public IDeviceTest {
    public:
        using IDeviceTest::IDeviceTest;
        bool test(const vorn::VoInput2DeviceId& device) const override;
    };
    // Best device first: force feedback 4, wheel 2, vibration 1.
    class AxisCalibrationSorter {
    public:
        explicit AxisCalibrationSorter(vorn::VoInput2System& system) : m_system(system) {}
        int score(const vorn::VoInput2AxisSpecifier& specifier) const;
        // True when a belongs after b.
        bool operator()(const vorn::VoInput2AxisSpecifier& a, const vorn::VoInput2AxisSpecifier& b) const {
            return score(a) < score(b);
        }

    private:
        vorn::VoInput2System& m_system;
    };

    static constexpr unsigned int kAllSources = 255;
    static const char* const s_componentName;  // "Input2Save"
    static const char* const s_processorName;  // "Input"

    Input2(vorn::VoIAllocPool& pool, bool createDevelopmentSystem);
    ~Input2() override;

    // Keyboard, tilt-and-touch, XInput and DirectInput, in that order:
    // 0 when all four were made, else VO_EDOOFUS.
    virtual vorn::VOerrno createLibraries(bool enableTouch);
    virtual vorn::VOerrno cleanup();

    // The "New Input" updateable.
    void update(const double& timeStep) override;

    // The data set "Input".
    vorn::VOerrno process(vorn::VoIDataSetDataPackage& package) override;

    // The steering settings and the primary player's whole mapping, under
    // the input system's lock. A loaded mapping that the connected devices
    // cannot carry, or that leaves the title-screen device unable to work
    // the menus, is dropped and the previous one stays.
    vorn::VOerrno serialise(vorn::VoSerialiseBuffer& buffer) override;
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer& buffer, std::uint8_t version) override;
    vorn::VOerrno reset() override;
    std::uint8_t getComponentVersion() const override { return 4; }

    // Player maps.
    vorn::VOerrno addPlayerActionMap(unsigned int& handle, bool makePrimary);
    vorn::VOerrno removePlayerActionMap(unsigned int handle);
    vorn::VOerrno bindPlayerActionMapToDevice(unsigned int handle, const vorn::VoInput2DeviceId& device,
                                              bool removeUnbound);
    vorn::VOerrno setPlayerActionMapToDefaultForDevice(unsigned int handle, const vorn::VoInput2DeviceId& device);
    vorn::VOerrno setPlayerActionMapToPreset(
        unsigned int handle, const vorn::VoPair<vorn::VoInput2DeviceId, vorn::VoInput2NameId>& devicePreset);
    vorn::VOerrno getHighestPriorityPresetForDevice(const vorn::VoInput2DeviceId& device,
                                                    vorn::VoInput2NameId& preset);
    vorn::VOerrno bindAdditionalDevices(unsigned int handle, const vorn::VoInput2NameId& preset,
                                        const vorn::VoInput2DeviceId& device);
    vorn::VOerrno addRequiredKeyboardActions(unsigned int handle);
    vorn::VOerrno unbindAllAxes(unsigned int handle) { return m_system.unbindAllAxes(handle); }
    vorn::VOerrno addAxis(unsigned int handle, const vorn::VoInput2NameId& action,
                          const vorn::VoInput2AxisSpecifier& specifier,
                          const vorn::VoInput2CalibratorSettings& calibration) {
        return m_system.addAxis(handle, action, specifier, calibration);
    }
    vorn::VOerrno removeAxis(unsigned int handle, const vorn::VoInput2NameId& action,
                             const vorn::VoInput2AxisSpecifier& specifier) {
        return m_system.removeAxis(handle, action, specifier);
    }
    vorn::VOerrno getAxes(unsigned int handle, const vorn::VoInput2NameId& action,
                          vorn::VoArray<vorn::VoInput2AxisSpecifier>& out, bool flag) {
        return m_system.getAxisSpecs(handle, action, out, flag);
    }
    vorn::VOerrno getActionRedirect(unsigned int handle, vorn::VoInput2NameId& action) {
        return m_system.getActionRedirect(handle, action);
    }

    // Queries.
    float getCurrentValue(unsigned int handle, const vorn::VoInput2NameId& action);
    float getCurrentValueAboveThreshold(unsigned int handle, const vorn::VoInput2NameId& action);
    float getCurrentValue(const vorn::VoInput2DeviceId& device, const vorn::VoInput2NameId& axis);
    bool isActionHeld(unsigned int handle, const vorn::VoInput2NameId& action, unsigned int source = kAllSources);
    bool isActionReleased(unsigned int handle, const vorn::VoInput2NameId& action,
                          unsigned int source = kAllSources);
    bool isActionPressed(unsigned int handle, const vorn::VoInput2NameId& action,
                         unsigned int source = kAllSources);
    bool isInputEnabled(unsigned int source = kAllSources) const;
    bool isActionEnabled(unsigned int handle, const vorn::VoInput2NameId& action) const;
    void setActionEnabled(unsigned int handle, const vorn::VoInput2NameId& action, bool enabled);
    bool isActionBound(unsigned int handle, const vorn::VoInput2NameId& action);
    vorn::VoInput2DeviceId getDeviceWithActiveAction(unsigned int handle, const vorn::VoInput2NameId& action);
    unsigned int getNumConnectedDevices() const { return m_system.getNumConnectedDevices(); }
    vorn::VOerrno getAllConnectedDevices(vorn::VoArray<vorn::VoInput2DeviceId>& out) const {
        return m_system.getAllConnectedDevices(out);
    }
    vorn::VoInput2DeviceId getDeviceId(const vorn::VoInput2NameId& libraryId, unsigned int index) const {
        return m_system.getDeviceId(libraryId, index);
    }
    void setTextEntryBuffer(vorn::VoInput2TextEntryBuffer* buffer) { m_system.setTextEntryBuffer(buffer); }
    bool addDeviceBoundDelegate(const vorn::VoInput2System::DeviceBoundDelegate& delegate) {
        return m_system.addDeviceBoundDelegate(delegate);
    }
    bool addActionMapCreationDelegate(const vorn::VoInput2System::ActionMapCreationDelegate& delegate) {
        return m_system.addActionMapCreationDelegate(delegate);
    }
    unsigned int getDeviceIndex(const vorn::VoInput2DeviceId&) const { return 0; }
    void setDirectInputConnectionUpdatesEnabled(bool enabled);
    bool isDeviceBoundToActionMap(const vorn::VoInput2DeviceId& device, unsigned int handle);
    bool isDeviceBoundToAnyPlayerActionMap(const vorn::VoInput2DeviceId& device);
    void getActionMapsWithBoundDevice(const vorn::VoInput2DeviceId& device, vorn::VoArray<unsigned int>& handles);
    bool deviceSupportsFFB(const vorn::VoInput2DeviceId& device) const;
    int getForcedWheelSetting(unsigned int handle) { return m_system.getForcedWheelSetting(handle); }
    vorn::VoInput2DeviceId getSteeringDevice(unsigned int handle);
    bool steeringDeviceTest(unsigned int handle, const IDeviceTest* test);
    bool steeringDeviceIsWheel(unsigned int handle);
    bool steeringDeviceSupportsFFB(unsigned int handle);
    bool steeringDeviceSupportsVibration(unsigned int handle);
    vorn::VOerrno getCalibratorSettings(unsigned int handle, const vorn::VoInput2NameId& action,
                                        vorn::VoInput2CalibratorSettings& settings);
    vorn::VOerrno setCalibratorSettings(unsigned int handle, const vorn::VoInput2NameId& action,
                                        const vorn::VoInput2CalibratorSettings& settings);
    bool keyboardGameActionsBoundToPlayer(unsigned int handle);
    bool keyboardGameActionsBoundToAnyPlayer();
    void updateRevs(unsigned int, float) {}
    // Nothing while input is blocked; else the axis monitor's changes.
    void getChangedAxes(vorn::VoArray<Input2AxisChange>& changes);
    vorn::VOerrno getDevicePresets(unsigned int handle, vorn::VoArray<InputPresetListBuilder::DevicePreset>& pairs) {
        return m_presetListBuilder.getDevicePresets(handle, pairs);
    }

    // Blocking by a system user-interface event: the sources it blocks,
    // copied from the latest such event by update.
    void setBlockedSources(std::uint32_t mask) {
        m_lastUIEvent.clearFlags(0xFFFFFFFFu);
        m_lastUIEvent.setFlags(mask);
    }
    std::uint32_t getBlockedSources() const { return m_lastUIEvent.getFlags(); }
    const vorn::VoUIEvent& getLastUIEvent() const { return m_lastUIEvent; }

    vorn::VoInput2System& getSystem() { return m_system; }
    InputStringManager& getStringManager() { return m_stringManager; }
    InputSettings& getSettings() { return m_settings; }
    InputPresetListBuilder& getPresetListBuilder() { return m_presetListBuilder; }
    Input2AxisMonitor& getAxisMonitor() { return m_axisMonitor; }
    vorn::DevInputSystem* getDevSystem() const { return m_devSystem; }
    double getElapsedTime() const { return m_elapsedTime; }

    // Plain settings the front end and race loader write.
    bool m_inputEnabled = true;
    unsigned int m_primaryActionMapHandle;
    bool m_deviceUpdatesSuspended = false;
    bool m_swapSelectAndBack = false;
    vorn::VoInput2DeviceId m_pressStartDevice;

private:
    using EnableTable = std::map<vorn::VoInput2NameId, bool>;
    bool inputBlocked() const;
    bool buttonGate(unsigned int handle, const vorn::VoInput2NameId& action, unsigned int source) const;
    EnableTable& tableFor(unsigned int handle) { return handle == 0 ? m_enabledActionsFirstPlayer : m_enabledActionsOthers; }
    const EnableTable& tableFor(unsigned int handle) const {
        return handle == 0 ? m_enabledActionsFirstPlayer : m_enabledActionsOthers;
    }
    void fillForDeviceType(unsigned int handle, const vorn::VoInput2DeviceId& device);

    vorn::VoInput2System m_system;
    InputStringManager m_stringManager;
    InputSettings m_settings;
    InputPresetListBuilder m_presetListBuilder;
    vorn::DevInputSystem* m_devSystem = nullptr;
    double m_elapsedTime = 0.0;
    Input2AxisMonitor m_axisMonitor;
    // The latest system user-interface event: its time stamp and the event
    // sources it blocks.
    vorn::VoUIEvent m_lastUIEvent;
    EnableTable m_enabledActionsFirstPlayer;
    EnableTable m_enabledActionsOthers;
};

}  // namespace voRacing

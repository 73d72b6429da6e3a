#pragma once
// The engine's action layer: game code asks for named actions in an action
// map picked by handle, and the map answers from the axes it binds to
// devices. One default map (handle 0xFFFFFFFF) always exists and follows
// every connected device; players' maps get handles from 0 upward and are
// filled from presets read from data.

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "architecture/low_level/input2/VoInput2ActionMap.h"
#include "architecture/low_level/input2/VoInput2DeviceManager.h"
#include "core/kernel/VoPair.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

class VoInput2System {
public:
    static const unsigned int s_defaultActionMapHandle;

    using DeviceConnectionDelegate = VoDelegate2<bool, const VoInput2DeviceId&, void>;
    using ActionMapCreationDelegate = VoDelegate2<bool, unsigned int, void>;
    using InputInterceptionDelegate = VoDelegate1<bool, void>;
    using DeviceBoundDelegate = VoDelegate3<bool, unsigned int, const VoInput2DeviceId&, void>;

    explicit VoInput2System(VoIAllocPool& pool);
    ~VoInput2System();
    VoInput2System(const VoInput2System&) = delete;
    VoInput2System& operator=(const VoInput2System&) = delete;

    VoInput2DeviceManager& getDeviceManager() { return m_deviceManager; }
    // The action maps' lock; callers may hold it around a sequence of
    // operations (it is re-entrant).
    VoCriticalSection& getCriticalSection() const { return m_actionMapLock; }
    VoIAllocPool& getPool() const { return m_pool; }

    // Set-up from data. `libraryConfig` reads one LibConfig element:
    // VO_EINVAL for another element, VO_ENOATTR without "id", VO_ENOENT
    // when no library has that id. `createPresets` reads ActionMap elements
    // until one fails; a bad one gives its own code and the presets before
    // it stay, a repeated name keeps the first (VO_EALREADY when last).
    VOerrno libraryConfig(VoXmlReader& reader);
    VOerrno createPresets(VoXmlReader& reader);

    // Per frame: libraries in creation order, then every axis of every map.
    VOerrno updateDevices(double elapsed);
    void updateActionMaps();

    // Action-map life cycle.
    void getActionMapHandles(VoArray<unsigned int>& out) const;
    bool actionMapExists(unsigned int handle) const;
    // The lowest free handle; VO_EDOOFUS when none is left.
    VOerrno createActionMap(unsigned int& handle);
    // VO_EINVAL for the default map, VO_ENOENT for no map.
    VOerrno destroyActionMap(unsigned int handle);
    // Refills the map from every connected device's best preset.
    VOerrno buildDefaultActionMap(unsigned int handle);
    VOerrno setActionMapToPreset(unsigned int handle, const VoInput2NameId& preset);
    VOerrno addActionsFromPreset(unsigned int handle, const VoInput2NameId& preset,
                                 const VoArray<VoInput2NameId>& actions);
    // Adds the device's best preset to the map and binds the device.
    VOerrno mergeActionMaps(unsigned int handle, VoInput2DeviceId device);
    VOerrno createActionMapBackup(unsigned int handle);
    VOerrno restoreActionMapFromBackup(unsigned int handle);
    VOerrno destroyActionMapBackup(unsigned int handle);
    bool haveActionMapBackup(unsigned int handle) const;
    VOerrno actionMapEqualsBackup(unsigned int handle, bool& equal);

    // Presets, found by name in load order.
    void getPresetNames(VoArray<VoInput2NameId>& out, const VoArray<VoInput2NameId>& deviceTypes) const;
    void getPresets(const VoArray<VoInput2DeviceId>& devices,
                    VoArray<VoPair<VoInput2DeviceId, VoInput2NameId>>& out) const;
    // 0xFFFFFFFF for a missing preset.
    unsigned int getPriorityForPreset(const VoInput2NameId& preset) const;
    VOerrno getDeviceTypeIdsForPreset(const VoInput2NameId& preset, VoArray<VoInput2NameId>& out) const;
    void getLocaleIdsForPreset(const VoInput2NameId& preset, VoArray<VoInput2NameId>& out) const;
    VOerrno getShouldBindAllDevicesForPreset(const VoInput2NameId& preset, bool& out) const;

    // Per-map operations: VO_ENOENT (false, 0, -1) when the handle has no map.
    VOerrno getActionIds(unsigned int handle, VoArray<VoInput2NameId>& out);
    VOerrno addAction(unsigned int handle, const VoInput2NameId& action);
    VOerrno getAxisSpecs(unsigned int handle, const VoInput2NameId& action, VoArray<VoInput2AxisSpecifier>& out,
                         bool connectedOnly);
    VOerrno getActionRedirect(unsigned int handle, VoInput2NameId& action);
    // An empty target removes the redirect.
    VOerrno redirectAction(unsigned int handle, const VoInput2NameId& from, const VoInput2NameId& to);
    VOerrno addAxis(unsigned int handle, const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier,
                    const VoInput2CalibratorSettings& settings);
    VOerrno removeAxis(unsigned int handle, const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier);
    VOerrno removeAllAxes(unsigned int handle);
    VOerrno removeAllAxes(unsigned int handle, const VoInput2NameId& action);
    VOerrno removeUnboundAxes(unsigned int handle);
    // Every action: the first failure, else 0. VO_ENODEV for an invalid
    // device.
    VOerrno bindDevice(unsigned int handle, const VoInput2DeviceId& device);
    VOerrno unbindDevice(unsigned int handle, const VoInput2DeviceId& device);
    VOerrno unbindAllAxes(unsigned int handle);
    VOerrno hasBoundDevice(unsigned int handle, const VoInput2DeviceId& device, bool& out);
    VOerrno hasBoundDevice(unsigned int handle, const VoInput2NameId& action, const VoInput2DeviceId& device,
                           bool& out);
    VOerrno getBoundDevices(unsigned int handle, VoArray<VoInput2DeviceId>& out);
    VOerrno getBoundDevices(unsigned int handle, const VoInput2NameId& action, VoArray<VoInput2DeviceId>& out);
    VOerrno getBoundDevice(unsigned int handle, const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier,
                           VoInput2DeviceId& out);
    float getCurrentValue(unsigned int handle, const VoInput2NameId& action);
    float getCurrentValueAboveThreshold(unsigned int handle, const VoInput2NameId& action);
    bool isActionHeld(unsigned int handle, const VoInput2NameId& action);
    bool isActionPressed(unsigned int handle, const VoInput2NameId& action);
    bool isActionReleased(unsigned int handle, const VoInput2NameId& action);
    bool isAxisHeld(unsigned int handle, const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier);
    VOerrno setCalibrationSettings(unsigned int handle, const VoInput2NameId& action,
                                   const VoInput2AxisSpecifier& specifier, const VoInput2CalibratorSettings& settings);
    VOerrno getCalibrationSettings(unsigned int handle, const VoInput2NameId& action,
                                   const VoInput2AxisSpecifier& specifier, VoInput2CalibratorSettings& out);
    int getForcedWheelSetting(unsigned int handle);

    // Device queries, straight to the libraries.
    VoInput2Library* getLibrary(const VoInput2NameId& libraryId) const { return m_deviceManager.getLibrary(libraryId); }
    VOerrno getAllConnectedDevices(VoArray<VoInput2DeviceId>& out) const {
        return m_deviceManager.getAllConnectedDevices(out);
    }
    unsigned int getNumConnectedDevices() const;
    VoInput2DeviceId getDeviceId(const VoInput2NameId& libraryId, unsigned int uniqueId) const {
        return m_deviceManager.getDeviceId(libraryId, uniqueId);
    }
    void getAxisIds(const VoInput2DeviceId& device, VoArray<VoInput2NameId>& out) const;
    // -1.0 when no library has the device's library id.
    float getCurrentValue(const VoInput2DeviceId& device, const VoInput2NameId& axis) const;
    bool deviceSupportsVibration(const VoInput2DeviceId& device) const;
    bool deviceSupportsForceFeedback(const VoInput2DeviceId& device) const;
    void setTextEntryBuffer(VoInput2TextEntryBuffer* buffer);

    // Listeners, called after the locks are released on the thread that
    // caused the change; false (nothing added) for one already there.
    bool addDeviceConnectionDelegate(const DeviceConnectionDelegate& listener);
    bool addActionMapCreationDelegate(const ActionMapCreationDelegate& listener);
    bool addDeviceBoundDelegate(const DeviceBoundDelegate& listener);
    // For a listener that ends before the system; false when not there.
    // Returns only once no other thread is still calling that listener, so
    // its owner may end right after; a listener may remove itself from
    // within its own call.
    bool removeDeviceConnectionDelegate(const DeviceConnectionDelegate& listener);
    // The device manager's callbacks.
    void deviceConnection(bool connected, const VoInput2DeviceId& device);
    void informDelegatesInputInterception(bool intercepted);

private:
    using Devices = std::vector<VoInput2DeviceId>;

    VoInput2ActionMap* find(unsigned int handle);
    // Runs the work on the map under the action-map lock; `missing` when
    // the handle has none.
    template <class R, class F>
    R processActionMap(unsigned int handle, R missing, F&& work);
    // As above, then tells the device-bound listeners which devices the map
    // lost and gained; with `onlyOnSuccess` only when the work gave 0.
    template <class F>
    VOerrno processActionMapDeviceCheck(unsigned int handle, bool onlyOnSuccess, F&& work);
    void collectBoundDevices(const VoInput2ActionMap& map, Devices& out) const;
    const VoInput2ActionMap* findPreset(const VoInput2NameId& name) const;
    // The qualifying preset of lowest priority; call with the preset lock.
    const VoInput2ActionMap* choosePreset(const VoInput2DeviceId& device) const;
    void addDevice(VoInput2ActionMap& map, const VoInput2DeviceId& device);
    void notifyDeviceBound(bool bound, unsigned int handle, const VoInput2DeviceId& device);
    void notifyActionMapCreation(bool created, unsigned int handle);

    VoIAllocPool& m_pool;
    VoInput2DeviceManager m_deviceManager;
    std::map<unsigned int, VoInput2ActionMap> m_actionMaps;
    // The map found last, under the action-map lock; dropped with its map.
    unsigned int m_lastHandle = 0;
    VoInput2ActionMap* m_lastMap = nullptr;
    std::map<unsigned int, VoInput2ActionMap> m_backups;
    std::vector<VoInput2ActionMap> m_presets;
    std::vector<DeviceConnectionDelegate> m_deviceConnectionDelegates;
    std::vector<ActionMapCreationDelegate> m_actionMapCreationDelegates;
    std::vector<InputInterceptionDelegate> m_inputInterceptionDelegates;
    std::vector<DeviceBoundDelegate> m_deviceBoundDelegates;
    mutable VoCriticalSection m_actionMapLock;
    VoCriticalSection m_backupLock;
    VoCriticalSection m_presetLock;
    // Registration may race a report on another thread.
    mutable std::mutex m_listenerLock;
    // Device-connection calls in progress, with the thread making each;
    // removal waits on m_listenerIdle until its listener has none.
    std::vector<std::pair<DeviceConnectionDelegate, std::thread::id>> m_connectionCallsInFlight;
    std::condition_variable m_listenerIdle;
};

}  // namespace vorn

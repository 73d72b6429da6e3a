#pragma once
// A set of named actions with their axes, and the data that says for which
// devices a preset applies. Read from an ActionMap element: presets from
// the input data set, and the developer map "/data/actionmap/devInput.xml".

#include <map>
#include <vector>

#include "architecture/low_level/input2/VoInput2Action.h"

namespace vorn {

class VoInput2ActionMap {
public:
    static const char* const s_nodeName;
    static const char* const s_nameAttribute;
    static const char* const s_deviceTypePrefix;
    static const char* const s_localePrefix;
    static const char* const s_priorityAttribute;
    static const char* const s_shouldBindAllDeviceTypesAttribute;
    static const char* const s_forceWheel;
    static const char* const s_pushToSpeak;
    static constexpr unsigned kDeviceTypeLimit = 5;
    static constexpr unsigned kLocaleLimit = 10;

    VoInput2ActionMap(VoIAllocPool& pool, VoInput2DeviceManager* deviceManager)
        : m_pool(&pool), m_deviceManager(deviceManager) {}

    // Reads one ActionMap element: VO_EINVAL for another element,
    // VO_ENOATTR without "name" or a readable "priority"; the reader's code
    // when no element can be entered. The map always ends with a
    // "Push To Speak" action.
    VOerrno configure(VoXmlReader& reader);

    // VO_EINVAL for an unnamed action; an action of that name is merged
    // into (merge) or refused with VO_EALREADY.
    VOerrno addAction(const VoInput2Action& action, bool mergeIfPresent, bool overwrite);
    // An empty action of that name; VO_EALREADY when present.
    VOerrno addAction(const VoInput2NameId& name);
    VoInput2Action* findAction(const VoInput2NameId& name);

    // Clears the array, then every action name in map order.
    void getActionIds(VoArray<VoInput2NameId>& out) const;
    VOerrno getAxisSpecs(const VoInput2NameId& action, VoArray<VoInput2AxisSpecifier>& out, bool connectedOnly) const;
    VOerrno getCalibrationSettings(const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier,
                                   VoInput2CalibratorSettings& out) const;
    void getBoundDevices(VoArray<VoInput2DeviceId>& out) const;

    VoInput2NameId getName() const { return m_name; }
    const std::vector<VoInput2NameId>& getDeviceTypeIds() const { return m_deviceTypes; }
    const std::vector<VoInput2NameId>& getLocaleIds() const { return m_locales; }
    unsigned getPriority() const { return m_priority; }
    bool getShouldBindAllDeviceTypes() const { return m_bindAll; }
    int getForceWheel() const { return m_forceWheel; }
    std::map<VoInput2NameId, VoInput2Action>& getActions() { return m_actions; }

private:
    // Action names redirected to others: value, held and calibration
    // queries answer for the target.
    VoInput2NameId redirect(const VoInput2NameId& name) const;

    VoIAllocPool* m_pool;
    VoInput2DeviceManager* m_deviceManager;
    std::map<VoInput2NameId, VoInput2Action> m_actions;
    VoInput2NameId m_name;
    std::vector<VoInput2NameId> m_deviceTypes;
    std::vector<VoInput2NameId> m_locales;
    unsigned m_priority = 0;
    bool m_bindAll = false;
    int m_forceWheel = -1;
    std::map<VoInput2NameId, VoInput2NameId> m_redirects;
};

}  // namespace vorn

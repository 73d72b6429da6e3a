#pragma once
// A set of named actions with their axes, and the data that says for which
// devices a preset applies. Read from an ActionMap element: presets from
// the input data set, and the developer map "/data/actionmap/devInput.xml".

#include <cstdint>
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
    VoInput2ActionMap(const VoInput2ActionMap&) = default;
    // Copies everything but the pool: a restored backup keeps allocating
    // where the live map does.
    VoInput2ActionMap& operator=(const VoInput2ActionMap& other) {
        m_deviceManager = other.m_deviceManager;
        m_actions = other.m_actions;
        m_name = other.m_name;
        m_deviceTypes = other.m_deviceTypes;
        m_locales = other.m_locales;
        m_priority = other.m_priority;
        m_bindAll = other.m_bindAll;
        m_forceWheel = other.m_forceWheel;
        m_redirects = other.m_redirects;
        m_cache.clear();
        return *this;
    }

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
    VoInput2Action* findAction(const VoInput2NameId& name) {
        const ActionCache::Entry& entry = m_cache.entries[ActionCache::slot(name.c_str())];
        return entry.key == name.c_str() && entry.action ? entry.action : findActionInTree(name);
    }

    // Clears the array, then every action name in map order.
    void getActionIds(VoArray<VoInput2NameId>& out) const;
    VOerrno getAxisSpecs(const VoInput2NameId& action, VoArray<VoInput2AxisSpecifier>& out, bool connectedOnly) const;
    VOerrno getCalibrationSettings(const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier,
                                   VoInput2CalibratorSettings& out) const;
    void getBoundDevices(VoArray<VoInput2DeviceId>& out) const;
    // VO_ENOENT for a missing action or axis; VO_ENODEV when it is unbound.
    VOerrno getBoundDevice(const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier,
                           VoInput2DeviceId& out);
    VOerrno unbindAxis(const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier);
    bool isHeld(const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier);
    // The action that answers for the asked one (one step).
    VoInput2Action* findRedirected(const VoInput2NameId& name) {
        return findAction(m_redirects.empty() ? name : redirect(name));
    }
    VoInput2NameId redirect(const VoInput2NameId& name) const;
    // VO_EALREADY when the action is redirected already.
    VOerrno addActionRedirect(const VoInput2NameId& from, const VoInput2NameId& to);
    VOerrno removeActionRedirect(const VoInput2NameId& name);
    void setForceWheel(int forceWheel) { m_forceWheel = forceWheel; }
    // Every axis of every action, in map order.
    void update() {
        for (auto& entry : m_actions) entry.second.update();
    }
    // Actions with their axes (not calibration values or state), the preset
    // data and the redirects.
    bool operator==(const VoInput2ActionMap& other) const;

    VoInput2NameId getName() const { return m_name; }
    const std::vector<VoInput2NameId>& getDeviceTypeIds() const { return m_deviceTypes; }
    const std::vector<VoInput2NameId>& getLocaleIds() const { return m_locales; }
    unsigned getPriority() const { return m_priority; }
    bool getShouldBindAllDeviceTypes() const { return m_bindAll; }
    int getForceWheel() const { return m_forceWheel; }
    std::map<VoInput2NameId, VoInput2Action>& getActions() { return m_actions; }
    const std::map<VoInput2NameId, VoInput2Action>& getActions() const { return m_actions; }

private:
    // Looks the action up and remembers where it is.
    VoInput2Action* findActionInTree(const VoInput2NameId& name);

    VoIAllocPool* m_pool;
    VoInput2DeviceManager* m_deviceManager;
    std::map<VoInput2NameId, VoInput2Action> m_actions;
    VoInput2NameId m_name;
    std::vector<VoInput2NameId> m_deviceTypes;
    std::vector<VoInput2NameId> m_locales;
    unsigned m_priority = 0;
    bool m_bindAll = false;
    int m_forceWheel = -1;
    // Action names redirected to others: value, held and calibration
    // queries answer for the target.
    std::map<VoInput2NameId, VoInput2NameId> m_redirects;

    // Found actions by interned name, so the per-frame queries skip the tree
    // walk. Map nodes stay put while others are added; the cache is
    // emptied whenever actions are removed, and a copy starts empty.
    struct ActionCache {
        static constexpr unsigned kSize = 128;
        struct Entry {
            const char* key = nullptr;
            VoInput2Action* action = nullptr;
        };
        ActionCache() = default;
        ActionCache(const ActionCache&) {}
        ActionCache& operator=(const ActionCache&) {
            clear();
            return *this;
        }
        static unsigned slot(const char* key) {
            return static_cast<unsigned>((reinterpret_cast<std::uintptr_t>(key) >> 4) % kSize);
        }
        void clear() {
            for (Entry& entry : entries) entry = Entry();
        }
        Entry entries[kSize];
    };
    ActionCache m_cache;
};

}  // namespace vorn

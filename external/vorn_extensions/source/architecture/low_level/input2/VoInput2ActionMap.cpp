#include "architecture/low_level/input2/VoInput2ActionMap.h"

#include <cstring>

#include "core/kernel/VoString.h"
#include "core/xml/VoXmlReader.h"

namespace vorn {

const char* const VoInput2ActionMap::s_nodeName = "ActionMap";
const char* const VoInput2ActionMap::s_nameAttribute = "name";
const char* const VoInput2ActionMap::s_deviceTypePrefix = "device_type";
const char* const VoInput2ActionMap::s_localePrefix = "locale";
const char* const VoInput2ActionMap::s_priorityAttribute = "priority";
const char* const VoInput2ActionMap::s_shouldBindAllDeviceTypesAttribute = "shouldbindalldevicetypes";
const char* const VoInput2ActionMap::s_forceWheel = "force_wheel";
const char* const VoInput2ActionMap::s_pushToSpeak = "Push To Speak";

VOerrno VoInput2ActionMap::configure(VoXmlReader& reader) {
    m_actions.clear();
    m_cache.clear();
    m_name = VoInput2NameId();
    m_deviceTypes.clear();
    m_locales.clear();
    m_priority = 0;
    m_bindAll = false;
    m_forceWheel = -1;

    VOerrno result = VO_EOK;
    VoXmlNode node;
    if ((result = reader.nodeFind(node, VoXmlNodeType::Element)) != VO_EOK) {
    } else if (std::strcmp(node.text, s_nodeName) != 0) {
        reader.nodeEnd();
        result = VO_EINVAL;
    } else {
        const char* name = nullptr;
        bool havePriority = false;
        unsigned priority = 0;
        bool bindAll = false;
        int forceWheel = -1;
        std::vector<VoInput2NameId> deviceTypes, locales;
        VoXmlAttr attr;
        while (reader.attributeNext(attr) == VO_EOK) {
            if (std::strcmp(attr.name, s_nameAttribute) == 0) {
                name = attr.value;
            } else if (voStrStartsWith(attr.name, s_deviceTypePrefix)) {
                if (deviceTypes.size() < kDeviceTypeLimit) deviceTypes.push_back(VoInput2NameId(attr.value));
            } else if (std::strcmp(attr.name, s_priorityAttribute) == 0) {
                havePriority = attr.getUint(priority) == VO_EOK;
            } else if (std::strcmp(attr.name, s_shouldBindAllDeviceTypesAttribute) == 0) {
                bool flag = false;
                if (attr.getBool(flag) == VO_EOK) bindAll = flag;
            } else if (voStrStartsWith(attr.name, s_localePrefix)) {
                if (*attr.value && locales.size() < kLocaleLimit) locales.push_back(VoInput2NameId(attr.value));
            } else if (std::strcmp(attr.name, s_forceWheel) == 0) {
                if (std::strcmp(attr.value, "true") == 0) forceWheel = 1;
                else if (std::strcmp(attr.value, "false") == 0) forceWheel = 0;
            }
        }
        if (!name || !havePriority) {
            reader.nodeEnd();
            result = VO_ENOATTR;
        } else {
            m_name = VoInput2NameId(name);
            m_deviceTypes = deviceTypes;
            m_locales = locales;
            m_priority = priority;
            m_bindAll = bindAll;
            m_forceWheel = forceWheel;
            for (;;) {
                VoInput2Action action(*m_pool, m_deviceManager, VoInput2NameId());
                if (action.configure(reader) != VO_EOK) break;
                addAction(action, true, false);
            }
            result = reader.nodeEnd();
        }
    }
    static const VoInput2NameId pushToSpeak(s_pushToSpeak);
    if (!m_actions.count(pushToSpeak)) addAction(VoInput2Action(*m_pool, m_deviceManager, pushToSpeak), true, false);
    return result;
}

VOerrno VoInput2ActionMap::addAction(const VoInput2Action& action, bool mergeIfPresent, bool overwrite) {
    if (action.getName().isEmpty()) return VO_EINVAL;
    auto found = m_actions.find(action.getName());
    if (found != m_actions.end()) {
        if (!mergeIfPresent) return VO_EALREADY;
        return found->second.merge(action, overwrite);
    }
    m_actions.emplace(action.getName(), action);
    return VO_EOK;
}

VOerrno VoInput2ActionMap::addAction(const VoInput2NameId& name) {
    if (name.isEmpty()) return VO_EINVAL;
    if (m_actions.count(name)) return VO_EALREADY;
    m_actions.emplace(name, VoInput2Action(*m_pool, m_deviceManager, name));
    return VO_EOK;
}

VoInput2Action* VoInput2ActionMap::findActionInTree(const VoInput2NameId& name) {
    auto found = m_actions.find(name);
    if (found == m_actions.end()) return nullptr;
    if (name.isEmpty()) return &found->second;
    ActionCache::Entry& entry = m_cache.entries[ActionCache::slot(name.c_str())];
    entry.key = name.c_str();
    entry.action = &found->second;
    return entry.action;
}

VoInput2NameId VoInput2ActionMap::redirect(const VoInput2NameId& name) const {
    if (m_redirects.empty()) return name;  // the common case, asked every frame
    auto found = m_redirects.find(name);
    return found == m_redirects.end() ? name : found->second;
}

void VoInput2ActionMap::getActionIds(VoArray<VoInput2NameId>& out) const {
    out.clear();
    for (const auto& [name, action] : m_actions) out.pushBack(name);
}

VOerrno VoInput2ActionMap::getAxisSpecs(const VoInput2NameId& action, VoArray<VoInput2AxisSpecifier>& out,
                                        bool connectedOnly) const {
    auto found = m_actions.find(action);
    if (found == m_actions.end()) return VO_ENOENT;
    found->second.getAxisSpecs(out, connectedOnly);
    return VO_EOK;
}

VOerrno VoInput2ActionMap::getCalibrationSettings(const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier,
                                                  VoInput2CalibratorSettings& out) const {
    auto found = m_actions.find(redirect(action));
    if (found == m_actions.end()) return VO_ENOENT;
    return found->second.getCalibrationSettings(specifier, out);
}

VOerrno VoInput2ActionMap::getBoundDevice(const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier,
                                          VoInput2DeviceId& out) {
    VoInput2Action* found = findAction(action);
    VoInput2Axis* axis = found ? found->findAxis(specifier) : nullptr;
    if (!axis) return VO_ENOENT;
    if (!axis->m_device.isValid()) return VO_ENODEV;
    out = axis->m_device;
    return VO_EOK;
}

VOerrno VoInput2ActionMap::unbindAxis(const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier) {
    VoInput2Action* found = findAction(action);
    VoInput2Axis* axis = found ? found->findAxis(specifier) : nullptr;
    if (!axis) return VO_ENOENT;
    axis->m_device = VoInput2DeviceId();
    return VO_EOK;
}

bool VoInput2ActionMap::isHeld(const VoInput2NameId& action, const VoInput2AxisSpecifier& specifier) {
    VoInput2Action* found = findRedirected(action);
    VoInput2Axis* axis = found ? found->findAxis(specifier) : nullptr;
    return axis && axis->m_held;
}

VOerrno VoInput2ActionMap::addActionRedirect(const VoInput2NameId& from, const VoInput2NameId& to) {
    return m_redirects.emplace(from, to).second ? VO_EOK : VO_EALREADY;
}

VOerrno VoInput2ActionMap::removeActionRedirect(const VoInput2NameId& name) {
    return m_redirects.erase(name) ? VO_EOK : VO_ENOENT;
}

bool VoInput2ActionMap::operator==(const VoInput2ActionMap& other) const {
    if (m_actions.size() != other.m_actions.size()) return false;
    for (auto a = m_actions.begin(), b = other.m_actions.begin(); a != m_actions.end(); ++a, ++b)
        if (a->first != b->first || a->second.getName() != b->second.getName() ||
            !(a->second.getAxes() == b->second.getAxes()))
            return false;
    return m_name == other.m_name && m_deviceTypes == other.m_deviceTypes && m_locales == other.m_locales &&
           m_priority == other.m_priority && m_bindAll == other.m_bindAll && m_forceWheel == other.m_forceWheel &&
           m_redirects == other.m_redirects;
}

void VoInput2ActionMap::getBoundDevices(VoArray<VoInput2DeviceId>& out) const {
    for (const auto& [name, action] : m_actions) action.getBoundDevices(out);
}

}  // namespace vorn

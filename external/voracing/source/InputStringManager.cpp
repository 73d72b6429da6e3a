#include "InputStringManager.h"

#include <cstring>
#include <initializer_list>

#include "Input2.h"
#include "architecture/low_level/input2/VoInput2DeviceDirectInput.h"
#include "architecture/low_level/input2/VoInput2Libraries.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/xml/VoXmlReader.h"

namespace voRacing {

using vorn::VoInput2NameId;
using vorn::VoXmlAttr;
using vorn::VoXmlNode;
using vorn::VoXmlNodeType;
using vorn::VoXmlReader;
using vorn::VOerrno;

const char* const InputStringManager::s_processorName = "InputStrings";
const VoInput2NameId InputStringManager::s_axisDescKeyLeft("lng_left");
const VoInput2NameId InputStringManager::s_axisDescKeyRight("lng_right");
const VoInput2NameId InputStringManager::s_axisDescKeyUp("lng_up");
const VoInput2NameId InputStringManager::s_axisDescKeyDown("lng_down");
const VoInput2NameId InputStringManager::s_axisDescKeyLower("lng_lower");
const VoInput2NameId InputStringManager::s_axisDescKeyUpper("lng_upper");
const VoInput2NameId InputStringManager::s_axisDescKeyInverse("lng_inverse");

namespace {

bool is(const char* text, const char* name) { return std::strcmp(text, name) == 0; }

// The attributes of the current element, read in one pass (the reader
// moves forward through them).
struct Attributes {
    VoInput2NameId axis, icon, action, key, deviceType;
    std::int32_t type = vorn::VoInput2CalibratorSettings::uniDirPos;
    bool wheel = false;

    explicit Attributes(VoXmlReader& reader) {
        VoXmlAttr attr;
        while (reader.attributeNext(attr) == vorn::VO_EOK) {
            if (is(attr.name, "axis")) {
                axis = VoInput2NameId(attr.value);
            } else if (is(attr.name, "icon")) {
                icon = VoInput2NameId(attr.value);
            } else if (is(attr.name, "action")) {
                action = VoInput2NameId(attr.value);
            } else if (is(attr.name, "lng_key")) {
                key = VoInput2NameId(attr.value);
            } else if (is(attr.name, "device_type")) {
                deviceType = VoInput2NameId(attr.value);
            } else if (is(attr.name, "calibrator_type")) {
                // Any other text counts as the first type.
                type = vorn::VoInput2CalibratorSettings::getCalibrationType(attr.value);
                if (type == vorn::VoInput2CalibratorSettings::none) type = vorn::VoInput2CalibratorSettings::uniDirPos;
            } else if (is(attr.name, "wheel")) {
                if (attr.getBool(wheel) != vorn::VO_EOK) wheel = false;
            }
        }
    }
};

// Each child element of the current one named `child`, with the reader on it.
template <class F>
void forEachChild(VoXmlReader& reader, const char* child, F&& read) {
    VoXmlNode node;
    while (reader.nodeFind(node, VoXmlNodeType::Element) == vorn::VO_EOK) {
        if (is(node.text, child)) read();
        reader.nodeEnd();
    }
}

bool isOneOf(const VoInput2NameId& axis, std::initializer_list<VoInput2NameId> names) {
    for (const VoInput2NameId& name : names)
        if (name == axis) return true;
    return false;
}

bool isXLike(const VoInput2NameId& axis) {
    using D = vorn::VoInput2DeviceDirectInput;
    static const VoInput2NameId rightStickX("xinput_right_stick_x");
    return isOneOf(axis, {D::s_xAxis, D::s_xAxisRotation, D::s_xAxisVelocity, D::s_xAxisAngularVelocity,
                          D::s_xAxisAcceleration, D::s_xAxisAngularAcceleration, D::s_xAxisForce, D::s_xAxisTorque,
                          VoInput2NameId(vorn::VoInput2LibraryXInput::s_leftStickXAxis), rightStickX});
}

bool isYLike(const VoInput2NameId& axis) {
    using D = vorn::VoInput2DeviceDirectInput;
    static const VoInput2NameId leftStickY("xinput_left_stick_y");
    static const VoInput2NameId rightStickY("xinput_right_stick_y");
    return isOneOf(axis, {D::s_yAxis, D::s_yAxisRotation, D::s_yAxisVelocity, D::s_yAxisAngularVelocity,
                          D::s_yAxisAcceleration, D::s_yAxisAngularAcceleration, D::s_yAxisForce, D::s_yAxisTorque,
                          leftStickY, rightStickY});
}

}  // namespace

bool InputStringManager::AxisIconKey::operator<(const AxisIconKey& other) const {
    if (axis != other.axis) return axis < other.axis;
    if (type != other.type) return type < other.type;
    if (deviceType != other.deviceType) return deviceType < other.deviceType;
    return wheel < other.wheel;
}

InputStringManager::InputStringManager(vorn::VoIAllocPool& pool)
    : vorn::VoIDataSetDataProcessor(vorn::VoGlobalDataSetManager::it(), s_processorName),
      m_axisIcons(pool),
      m_actionIcons(pool),
      m_axisNames(pool),
      m_actionNames(pool),
      m_pool(pool) {}

InputStringManager::~InputStringManager() {
    // No package may reach maps on their way out.
    leave();
}

template <class K>
void InputStringManager::insert(vorn::VoArray<Entry<K>>& list, const K& key, const VoInput2NameId& value) {
    std::uint64_t low = 0, high = list.size();
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (list[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < list.size() && list[low].key == key) return;  // the first value stays
    if (list.insert(low, Entry<K>{key, value}) != vorn::VO_EOK) vorn::voErrnoSilent(vorn::VO_ENOMEM);
}

template <class K>
VoInput2NameId InputStringManager::find(const vorn::VoArray<Entry<K>>& list, const K& key) {
    std::uint64_t low = 0, high = list.size();
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (list[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low < list.size() && list[low].key == key ? list[low].value : VoInput2NameId();
}

VOerrno InputStringManager::process(vorn::VoIDataSetDataPackage& package) {
    if (package.isTypeId(vorn::VoDataSetDataPackageXmlReader::s_typeId)) {
        const char* text = package.getUserData();
        if (!text || !*text) return vorn::VO_EFAULT;
        if (!is(text, "strings")) return vorn::VO_EINVAL;
        VoXmlReader* reader = static_cast<vorn::VoDataSetDataPackageXmlReader&>(package).getReader();
        if (!reader) return vorn::VO_EFAULT;
        return addStrings(*reader);
    }
    if (package.isTypeId(vorn::VoDataSetDataPackageError::s_typeId))
        return static_cast<vorn::VoDataSetDataPackageError&>(package).getError();
    return vorn::VO_EINVAL;
}

VOerrno InputStringManager::addStrings(VoXmlReader& reader) {
    if (VOerrno result = reader.documentBegin()) return result;
    VoXmlNode node;
    while (reader.nodeFind(node, VoXmlNodeType::Element) == vorn::VO_EOK) {
        if (is(node.text, "InputIcons"))
            buildIconMaps(reader);
        else if (is(node.text, "InputNames"))
            buildNameMaps(reader);
        reader.nodeEnd();
    }
    reader.documentEnd();
    return vorn::VO_EOK;
}

void InputStringManager::buildIconMaps(VoXmlReader& reader) {
    VoXmlNode node;
    while (reader.nodeFind(node, VoXmlNodeType::Element) == vorn::VO_EOK) {
        if (is(node.text, "AxisIcons")) {
            forEachChild(reader, "AxisIcon", [&] {
                const Attributes a(reader);
                if (!a.axis.isEmpty() && !a.icon.isEmpty())
                    insert(m_axisIcons, AxisIconKey{a.axis, a.type, a.deviceType, a.wheel}, a.icon);
            });
        } else if (is(node.text, "ActionIcons")) {
            forEachChild(reader, "ActionIcon", [&] {
                const Attributes a(reader);
                if (!a.action.isEmpty() && !a.icon.isEmpty()) insert(m_actionIcons, NameKey{a.action}, a.icon);
            });
        }
        reader.nodeEnd();
    }
}

void InputStringManager::buildNameMaps(VoXmlReader& reader) {
    VoXmlNode node;
    while (reader.nodeFind(node, VoXmlNodeType::Element) == vorn::VO_EOK) {
        if (is(node.text, "AxisNames")) {
            forEachChild(reader, "AxisName", [&] {
                const Attributes a(reader);
                if (!a.axis.isEmpty() && !a.key.isEmpty()) insert(m_axisNames, AxisNameKey{a.deviceType, a.axis}, a.key);
            });
        } else if (is(node.text, "ActionNames")) {
            forEachChild(reader, "ActionName", [&] {
                const Attributes a(reader);
                if (!a.action.isEmpty() && !a.key.isEmpty()) insert(m_actionNames, NameKey{a.action}, a.key);
            });
        }
        reader.nodeEnd();
    }
}

VoInput2NameId InputStringManager::getAxisIcon(const vorn::VoInput2DeviceId& device, const VoInput2NameId& axis,
                                               std::int32_t type) const {
    const VoInput2NameId deviceType = device.getDeviceTypeId();
    const bool wheel = m_input && device.isValid() && Input2::DeviceIsWheel(m_input->getSystem()).test(device);
    if (wheel) {
        const VoInput2NameId icon = find(m_axisIcons, AxisIconKey{axis, type, deviceType, true});
        if (!icon.isEmpty()) return icon;
    }
    const VoInput2NameId icon = find(m_axisIcons, AxisIconKey{axis, type, deviceType, false});
    if (!icon.isEmpty() || !wheel) return icon;
    return find(m_axisIcons, AxisIconKey{axis, type, VoInput2NameId(), true});
}

VoInput2NameId InputStringManager::getActionIcon(const VoInput2NameId& action) const {
    return find(m_actionIcons, NameKey{action});
}

VoInput2NameId InputStringManager::getAxisLngKey(const VoInput2NameId& deviceType, const VoInput2NameId& axis) const {
    return find(m_axisNames, AxisNameKey{deviceType, axis});
}

VoInput2NameId InputStringManager::getActionLngKey(const VoInput2NameId& action) const {
    return find(m_actionNames, NameKey{action});
}

VoInput2NameId InputStringManager::getAxisDescriptionKey(const VoInput2NameId& axis, std::int32_t type) {
    switch (type) {
        case vorn::VoInput2CalibratorSettings::uniDirNeg:
            return s_axisDescKeyInverse;
        case vorn::VoInput2CalibratorSettings::biDirUpper:
            return isXLike(axis) ? s_axisDescKeyRight : isYLike(axis) ? s_axisDescKeyUp : s_axisDescKeyUpper;
        case vorn::VoInput2CalibratorSettings::biDirLower:
            return isXLike(axis) ? s_axisDescKeyLeft : isYLike(axis) ? s_axisDescKeyDown : s_axisDescKeyLower;
        default:
            return VoInput2NameId();
    }
}

}  // namespace voRacing

#include "architecture/low_level/input2/VoInput2Action.h"

#include <cstring>

#include "architecture/low_level/input2/VoInput2DeviceManager.h"
#include "core/xml/VoXmlReader.h"

namespace vorn {

const char* const VoInput2Axis::s_axisNodeName = "Axis";
const char* const VoInput2Axis::s_axisIdAttribute = "id";
const char* const VoInput2Axis::s_restrictedDeviceAttribute = "restricted_device";
const char* const VoInput2Action::s_actionNodeName = "Action";
const char* const VoInput2Action::s_actionIdAttribute = "id";

void VoInput2Axis::applySettings(const VoInput2CalibratorSettings& settings) {
    m_settings = settings;
    const float dz = settings.deadZone, sat = settings.saturation;
    switch (settings.type) {
        case VoInput2CalibratorSettings::uniDirPos: m_lower = dz, m_upper = sat, m_inverted = false; break;
        case VoInput2CalibratorSettings::uniDirNeg: m_lower = 1 - sat, m_upper = 1 - dz, m_inverted = true; break;
        case VoInput2CalibratorSettings::biDirUpper:
            m_lower = 0.5f + 0.5f * dz, m_upper = 0.5f + 0.5f * sat, m_inverted = false;
            break;
        case VoInput2CalibratorSettings::biDirLower:
            m_lower = 0.5f * (1 - sat), m_upper = 0.5f * (1 - dz), m_inverted = true;
            break;
        default: break;
    }
    m_scale = m_upper != m_lower ? 1.0f / (m_upper - m_lower) : 1.0f;
}

VOerrno VoInput2Axis::configure(VoXmlReader& reader) {
    VoXmlNode node;
    if (VOerrno result = reader.nodeFind(node, VoXmlNodeType::Element)) return result;
    if (std::strcmp(node.text, s_axisNodeName) != 0) {
        reader.nodeEnd();
        return VO_EINVAL;
    }
    VoInput2CalibratorSettings settings;
    const char* id = nullptr;
    VoInput2NameId restricted;
    bool any = false;
    VoXmlAttr attr;
    while (reader.attributeNext(attr) == VO_EOK) {
        any = true;
        if (std::strcmp(attr.name, s_axisIdAttribute) == 0) id = attr.value;
        else if (std::strcmp(attr.name, VoInput2CalibratorSettings::s_typeAttribute) == 0)
            settings.type = VoInput2CalibratorSettings::getCalibrationType(attr.value);
        else if (std::strcmp(attr.name, VoInput2CalibratorSettings::s_deadzoneAttribute) == 0)
            attr.getFloat(settings.deadZone);
        else if (std::strcmp(attr.name, VoInput2CalibratorSettings::s_saturationAttribute) == 0)
            attr.getFloat(settings.saturation);
        else if (std::strcmp(attr.name, VoInput2CalibratorSettings::s_thresholdAttribute) == 0)
            attr.getFloat(settings.threshold);
        else if (std::strcmp(attr.name, s_restrictedDeviceAttribute) == 0)
            restricted = VoInput2NameId(attr.value);
    }
    if (!any || !id) {
        reader.nodeEnd();
        return VO_ENOATTR;
    }
    m_axisId = VoInput2NameId(id);
    applySettings(settings);
    m_restrictedDevice = restricted;
    return reader.nodeEnd();
}

VOerrno VoInput2Action::configure(VoXmlReader& reader) {
    m_axes.clear();
    VoXmlNode node;
    if (VOerrno result = reader.nodeFind(node, VoXmlNodeType::Element)) return result;
    if (std::strcmp(node.text, s_actionNodeName) != 0) {
        reader.nodeEnd();
        return VO_EINVAL;
    }
    VoXmlAttr attr;
    if (reader.attributeFind(attr, s_actionIdAttribute) != VO_EOK) {
        reader.nodeEnd();
        return VO_ENOATTR;
    }
    m_name = VoInput2NameId(attr.value);
    for (;;) {
        VoInput2Axis axis(m_deviceManager);
        if (axis.configure(reader) != VO_EOK) break;
        bool known = false;
        for (const VoInput2Axis& existing : m_axes) known = known || existing.sameAxis(axis);
        if (known) continue;
        if (m_axes.size() >= kAxisLimit) {
            voErrnoSilent(VO_ENOMEM);
            break;
        }
        m_axes.push_back(axis);
    }
    return reader.nodeEnd();
}

VOerrno VoInput2Action::merge(const VoInput2Action& other, bool overwrite) {
    for (const VoInput2Axis& axis : other.m_axes) {
        VoInput2Axis* mine = nullptr;
        for (VoInput2Axis& existing : m_axes)
            if (!mine && existing.sameAxis(axis)) mine = &existing;
        if (!mine) {
            if (m_axes.size() >= kAxisLimit) voErrnoSilent(VO_ENOMEM);
            else m_axes.push_back(axis);
        } else if (overwrite) {
            *mine = axis;
        }
    }
    return VO_EOK;
}

VOerrno VoInput2Action::addAxis(const VoInput2AxisSpecifier& specifier, const VoInput2CalibratorSettings& settings) {
    for (const VoInput2Axis& axis : m_axes)
        if (axis.m_axisId == specifier.axisId && axis.m_device == specifier.device && axis.m_settings.type == settings.type)
            return VO_EALREADY;
    if (m_axes.size() >= kAxisLimit) return voErrnoSilent(VO_ENOMEM);
    VoInput2Axis axis(m_deviceManager);
    axis.m_axisId = specifier.axisId;
    axis.m_device = specifier.device;
    if (settings.type < VoInput2CalibratorSettings::uniDirPos || settings.type > VoInput2CalibratorSettings::biDirLower) {
        axis.m_lower = axis.m_upper = 0.0f;
        axis.m_inverted = false;
    }
    axis.applySettings(settings);
    m_axes.push_back(axis);
    return VO_EOK;
}

VOerrno VoInput2Action::removeAxis(const VoInput2AxisSpecifier& specifier) {
    for (auto axis = m_axes.begin(); axis != m_axes.end(); ++axis)
        if (axis->matches(specifier)) {
            m_axes.erase(axis);
            return VO_EOK;
        }
    return VO_ENOENT;
}

void VoInput2Action::removeUnboundAxes() {
    std::vector<VoInput2Axis> kept;
    for (const VoInput2Axis& axis : m_axes)
        if (axis.m_device.isValid()) kept.push_back(axis);
    m_axes.swap(kept);
}

void VoInput2Action::getAxisSpecs(VoArray<VoInput2AxisSpecifier>& out, bool connectedOnly) const {
    for (const VoInput2Axis& axis : m_axes)
        if (!connectedOnly || axis.m_device.isValid())
            out.pushBack(VoInput2AxisSpecifier(axis.m_axisId, axis.m_device, axis.m_settings.type));
}

void VoInput2Action::getBoundDevices(VoArray<VoInput2DeviceId>& out) const {
    for (const VoInput2Axis& axis : m_axes) {
        if (!axis.m_device.isValid()) continue;
        bool held = false;
        for (const VoInput2DeviceId& device : out) held = held || device == axis.m_device;
        if (!held) out.pushBack(axis.m_device);
    }
}

VOerrno VoInput2Action::getCalibrationSettings(const VoInput2AxisSpecifier& specifier,
                                               VoInput2CalibratorSettings& out) const {
    for (const VoInput2Axis& axis : m_axes)
        if (axis.matches(specifier)) {
            out = axis.m_settings;
            return VO_EOK;
        }
    return VO_ENOENT;
}

VOerrno VoInput2Action::bindDevice(const VoInput2DeviceId& device) {
    if (!device.isValid()) return VO_EINVAL;
    if (!m_deviceManager) return VO_EFAULT;
    VoInput2Library* library = m_deviceManager->getLibrary(device.getLibraryId());
    if (!library) return VO_EOK;
    for (VoInput2Axis& axis : m_axes) {
        if (axis.m_device.isValid()) continue;
        if (!library->deviceHasAxis(device, axis.m_axisId)) continue;
        if (!axis.m_restrictedDevice.isEmpty() && axis.m_restrictedDevice != device.getDeviceTypeId()) continue;
        axis.m_device = device;
    }
    return VO_EOK;
}

}  // namespace vorn

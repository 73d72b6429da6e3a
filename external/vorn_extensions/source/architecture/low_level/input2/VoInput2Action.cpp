#include "architecture/low_level/input2/VoInput2Action.h"

#include <cmath>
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

VOerrno VoInput2Axis::update() {
    VoInput2Library* library = nullptr;
    if (m_deviceManager && m_device.isValid()) library = m_deviceManager->getLibrary(m_device.getLibraryId());
    const float raw = library ? library->getCurrentValue(m_device, m_axisId) : -1.0f;
    if (!library || raw == -1.0f || std::isnan(raw)) {
        m_value = m_valueAboveThreshold = 0.0f;
        m_held = m_pressed = m_released = false;
        return VO_EOK;
    }
    float v;
    if (m_lower != m_upper) {
        v = (std::fmin(std::fmax(raw, m_lower), m_upper) - m_lower) * m_scale;
        if (m_inverted) v = 1.0f - v;
    } else if (!m_inverted) {
        v = raw < m_lower ? 0.0f : 1.0f;
    } else {
        v = raw > m_lower ? 0.0f : 1.0f;
    }
    const float threshold = m_settings.threshold;
    m_value = v;
    if (v < threshold) m_valueAboveThreshold = 0.0f;
    else m_valueAboveThreshold = threshold == 1.0f ? 1.0f : (v - threshold) / (1.0f - threshold);
    const bool held = v > threshold;
    m_pressed = held && !m_held;
    m_released = m_held && !held;
    m_held = held;
    return VO_EOK;
}

bool operator==(const std::vector<VoInput2Axis>& a, const std::vector<VoInput2Axis>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].sameAxis(b[i])) return false;
    return true;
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
    m_stateValid = false;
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
    m_stateValid = false;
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
    m_stateValid = false;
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
    m_stateValid = false;
    for (auto axis = m_axes.begin(); axis != m_axes.end(); ++axis)
        if (axis->matches(specifier)) {
            m_axes.erase(axis);
            return VO_EOK;
        }
    return VO_ENOENT;
}

void VoInput2Action::removeUnboundAxes() {
    m_stateValid = false;
    std::vector<VoInput2Axis> kept;
    for (const VoInput2Axis& axis : m_axes)
        if (axis.m_device.isValid()) kept.push_back(axis);
    m_axes.swap(kept);
}

void VoInput2Action::getAxisSpecs(VoArray<VoInput2AxisSpecifier>& out, bool connectedOnly) const {
    for (const VoInput2Axis& axis : m_axes) {
        if (connectedOnly) {
            if (!axis.m_device.isValid() || !m_deviceManager) continue;
            VoInput2Library* library = m_deviceManager->getLibrary(axis.m_device.getLibraryId());
            if (!library || !library->getDeviceConnected(axis.m_device)) continue;
        }
        out.pushBack(VoInput2AxisSpecifier(axis.m_axisId, axis.m_device, axis.m_settings.type));
    }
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

VoInput2Axis* VoInput2Action::findAxis(const VoInput2AxisSpecifier& specifier) {
    m_stateValid = false;
    for (VoInput2Axis& axis : m_axes)
        if (axis.matches(specifier)) return &axis;
    return nullptr;
}

VOerrno VoInput2Action::setCalibrationSettings(const VoInput2AxisSpecifier& specifier,
                                               const VoInput2CalibratorSettings& settings) {
    m_stateValid = false;
    VoInput2Axis* axis = findAxis(specifier);
    if (!axis) return VO_ENOENT;
    axis->applySettings(settings);
    return VO_EOK;
}

VOerrno VoInput2Action::bindAxis(const VoInput2AxisSpecifier& specifier, const VoInput2DeviceId& device) {
    m_stateValid = false;
    if (!device.isValid()) return VO_EINVAL;
    VoInput2Axis* axis = findAxis(specifier);
    if (!axis) return VO_ENOENT;
    if (axis->m_device.isValid()) return VO_EALREADY;
    if (!m_deviceManager) return VO_EFAULT;
    VoInput2Library* library = m_deviceManager->getLibrary(device.getLibraryId());
    if (!library || !library->deviceHasAxis(device, axis->m_axisId)) return VO_EINVAL;
    axis->m_device = device;
    return VO_EOK;
}

void VoInput2Action::unbindDevice(const VoInput2DeviceId& device) {
    m_stateValid = false;
    const bool all = !device.isValid();
    for (VoInput2Axis& axis : m_axes)
        if (all || axis.m_device == device) axis.m_device = VoInput2DeviceId();
}

bool VoInput2Action::hasBoundDevice(const VoInput2DeviceId& device) const {
    if (!device.isValid()) return false;
    for (const VoInput2Axis& axis : m_axes)
        if (axis.m_device == device) return true;
    return false;
}

VOerrno VoInput2Action::bindDevice(const VoInput2DeviceId& device) {
    m_stateValid = false;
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

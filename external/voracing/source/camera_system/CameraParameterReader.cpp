#include "camera_system/CameraParameterReader.h"

#include <cstring>

#include "camera_system/CameraText.h"
#include "camera_system/ParametersSetManager.h"
#include "core/kernel/VoString.h"

namespace voRacing {

using vorn::VoXmlTreeIterator;
using vorn::VoXmlTreeNodeType;

namespace {

// Reads one float attribute into `out` when it is present.
void readComponent(const VoXmlTreeIterator& element, const char* name, float& out) {
    const char* text = element.getAttribute(name);
    if (text) out = vorn::voStrToFF(text);
}

}  // namespace

CameraParameterReader::CameraParameterReader(const VoXmlTreeIterator& element, ParametersSetManager* sets,
                                             unsigned long stackCapacity)
    : m_current(element),
      m_capacity(stackCapacity < kMaxStackCapacity ? stackCapacity : kMaxStackCapacity),
      m_sets(sets) {}

bool CameraParameterReader::findParameter(VoXmlTreeIterator& parameters, const char* name) const {
    for (; parameters.isValid(); ++parameters)
        if (cameraTextEqualNoCase(parameters.getAttribute("name"), name)) return true;
    return false;
}

bool CameraParameterReader::find(const char* name, const char* type, VoXmlTreeIterator& parameter) const {
    parameter = m_current.enumChildren(VoXmlTreeNodeType::Element, "Parameter");
    if (!findParameter(parameter, name)) return false;
    return cameraTextEqualNoCase(parameter.getAttribute("type"), type);
}

bool CameraParameterReader::serialise(const char* name, int& value) {
    bool read = false;
    VoXmlTreeIterator parameter;
    if (find(name, "int", parameter)) {
        const char* text = parameter.getAttribute("value");
        if (text) {
            value = static_cast<int>(static_cast<unsigned long>(vorn::voStrToL(text, nullptr, 0)));
            read = true;
        }
    }
    if (m_sets) m_sets->lookUpParameter(name, &value);
    return read;
}

bool CameraParameterReader::serialise(const char* name, bool& value) {
    bool read = false;
    VoXmlTreeIterator parameter;
    if (find(name, "bool", parameter)) {
        const char* text = parameter.getAttribute("value");
        if (cameraTextEqualNoCase(text, "true") || cameraTextEqualNoCase(text, "1")) {
            value = true;
            read = true;
        } else if (cameraTextEqualNoCase(text, "false") || cameraTextEqualNoCase(text, "0")) {
            value = false;
            read = true;
        }
    }
    if (m_sets) m_sets->lookUpParameter(name, &value);
    return read;
}

bool CameraParameterReader::serialise(const char* name, float& value) {
    bool read = false;
    VoXmlTreeIterator parameter;
    if (find(name, "scalar", parameter)) {
        const char* text = parameter.getAttribute("value");
        if (text) {
            value = vorn::voStrToFF(text);
            read = true;
        }
    }
    if (m_sets) m_sets->lookUpParameter(name, &value);
    return read;
}

bool CameraParameterReader::serialise(const char* name, Vectormath::Aos::Quat& value) {
    bool read = false;
    VoXmlTreeIterator parameter;
    if (find(name, "quaternion", parameter)) {
        float x = value.getX(), y = value.getY(), z = value.getZ(), w = value.getW();
        readComponent(parameter, "x", x);
        readComponent(parameter, "y", y);
        readComponent(parameter, "z", z);
        readComponent(parameter, "w", w);
        value = Vectormath::Aos::Quat(x, y, z, w);
        read = true;
    }
    if (m_sets) m_sets->lookUpParameter(name, &value);
    return read;
}

bool CameraParameterReader::serialise(const char* name, Vectormath::Aos::Vector3& value) {
    bool read = false;
    VoXmlTreeIterator parameter;
    if (find(name, "vector3", parameter)) {
        float x = value.getX(), y = value.getY(), z = value.getZ();
        readComponent(parameter, "x", x);
        readComponent(parameter, "y", y);
        readComponent(parameter, "z", z);
        value = Vectormath::Aos::Vector3(x, y, z);
        read = true;
    }
    if (m_sets) m_sets->lookUpParameter(name, &value);
    return read;
}

bool CameraParameterReader::serialise(const char* name, Vectormath::Aos::Vector4& value) {
    bool read = false;
    VoXmlTreeIterator parameter;
    if (find(name, "vector4", parameter)) {
        float x = value.getX(), y = value.getY(), z = value.getZ(), w = value.getW();
        readComponent(parameter, "x", x);
        readComponent(parameter, "y", y);
        readComponent(parameter, "z", z);
        readComponent(parameter, "w", w);
        value = Vectormath::Aos::Vector4(x, y, z, w);
        read = true;
    }
    if (m_sets) m_sets->lookUpParameter(name, &value);
    return read;
}

bool CameraParameterReader::serialise(const char* name, char* text, bool swappable) {
    if (!text) return false;
    bool read = false;
    VoXmlTreeIterator parameter;
    if (find(name, "string", parameter)) {
        const char* value = parameter.getAttribute("value");
        if (value) {
            vorn::voStrCopy(text, value, kTextCapacity);
            read = true;
        }
    }
    if (swappable && m_sets) m_sets->lookUpParameter(name, text, std::strlen(text));
    return read;
}

bool CameraParameterReader::serialiseGroupStart(const char* name) {
    if (!name) return false;
    VoXmlTreeIterator group = m_current.enumChildren(VoXmlTreeNodeType::Element, name);
    // A full stack could not bring the enclosing element back at the group's
    // end, so such a group is treated as missing.
    if (!group.isValid() || m_depth >= m_capacity) return false;
    m_stack[m_depth++] = m_current;
    m_current = group;
    return true;
}

bool CameraParameterReader::serialiseGroupEnd(const char* name) {
    const char* current = m_current.getName();
    const bool same = current && name && std::strcmp(current, name) == 0;
    if (same && m_depth > 0) {
        m_current = m_stack[--m_depth];
        m_stack[m_depth] = VoXmlTreeIterator();
    }
    return same;
}

}  // namespace voRacing

#pragma once
// Type descriptions: one process-wide object per value type, known by its
// short name.

#include "core/kernel/VoString.h"

namespace vorn {

class VoTypeInfo {
public:
    explicit VoTypeInfo(const VoShortname& name) : m_name(name) {}
    VoTypeInfo(const VoTypeInfo&) = delete;
    VoTypeInfo& operator=(const VoTypeInfo&) = delete;
    virtual ~VoTypeInfo() {}

    const VoShortname& getName() const { return m_name; }

private:
    VoShortname m_name;
};

#define VO_DECLARE_TYPE_INFO(Class, shortName)                \
    class Class : public VoTypeInfo {                          \
    public:                                                    \
        Class() : VoTypeInfo(VoShortname(shortName)) {}        \
        ~Class() override {}                                   \
    };

VO_DECLARE_TYPE_INFO(TypeInfo_VoValueDictionary, "valdict")
VO_DECLARE_TYPE_INFO(TypeInfo_VoString, "dstring")
VO_DECLARE_TYPE_INFO(TypeInfo_VoStringBuffer, "sstring")
VO_DECLARE_TYPE_INFO(TypeInfo_VoShortname, "shortname")
VO_DECLARE_TYPE_INFO(TypeInfo_VoQuat, "quat")
VO_DECLARE_TYPE_INFO(TypeInfo_VoMatrix4, "matrix4")
VO_DECLARE_TYPE_INFO(TypeInfo_VoVector4, "vector4")
VO_DECLARE_TYPE_INFO(TypeInfo_VoVector3, "vector3")
VO_DECLARE_TYPE_INFO(TypeInfo_VOdouble, "double")
VO_DECLARE_TYPE_INFO(TypeInfo_VOfloat, "float")
VO_DECLARE_TYPE_INFO(TypeInfo_VObool, "bool")
VO_DECLARE_TYPE_INFO(TypeInfo_VOuint64, "uint64")
VO_DECLARE_TYPE_INFO(TypeInfo_VOint64, "int64")
VO_DECLARE_TYPE_INFO(TypeInfo_VOuint32, "uint32")
VO_DECLARE_TYPE_INFO(TypeInfo_VOint32, "int32")
VO_DECLARE_TYPE_INFO(TypeInfo_VOuint16, "uint16")
VO_DECLARE_TYPE_INFO(TypeInfo_VOint16, "int16")
VO_DECLARE_TYPE_INFO(TypeInfo_VOuint8, "uint8")
VO_DECLARE_TYPE_INFO(TypeInfo_VOint8, "int8")

#undef VO_DECLARE_TYPE_INFO

}  // namespace vorn
